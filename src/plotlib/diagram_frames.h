// Framed diagrams: HPBOX_DIAGRAM draws a complete diagram into its box (window, rounding, page
// rectangle, clearing, axis numbers and texts, frame and ticks); sub-diagram grids and cells,
// stored box and text sizes, and clearing a diagram. LOESCHEN, BESCHRIFTUNG and RAHMEN are the
// axis operations they use.
#pragma once

#include <array>
#include <string_view>

namespace tarvo {

class Program;

// Draws diagram N (|N| the box, DIAINFEN(|N|) the diagram). Flags: units digit 0 the range as
// passed, else rounded by MAMIRA; tens digit the zero lines (2 and more: grid lines); a negative
// flag leaves out the axis numbers and texts. Format codes 0 are chosen automatically.
void HPBOX_DIAGRAM(Program& p, int n, float xmin, float xmax, int xformat, std::string_view xtext, int nxtext,
                   int xflag, float ymin, float ymax, int yformat, std::string_view ytext, int nytext, int yflag);
// Selects cell k of the sub-diagram grid of diagram n and makes the diagram current.
void HPBOX_SUBDIAGRAM(Program& p, int n, int k);
// Stores the sub-diagram grid of diagram n (0..256): cell count, columns, rows, spare.
void HPBOX_GRID(Program& p, int n, const std::array<int, 4>& iw);
// Box |n| on the screen and on PostScript, the text sizes on PostScript only; cm.
void HPBOX_SET_FRAME(Program& p, int n, float psx, float psw, float psy, float psh, float pscw, float psch,
                     float psrx, float psry);
// Box |n| and the text sizes; psrx is left as it was.
void HPBOX_GET_FRAME(Program& p, int n, float& psx, float& psw, float& psy, float& psh, float& pscw, float& psch,
                     float& psrx, float& psry);
// Clears diagram n and redraws its zero lines, frame and ticks.
void HPBOX_CLEAR(Program& p, int n);
// As HPBOX_CLEAR, but only the inside of the frame is cleared: the axis numbers and texts around
// it stay.
void HPBOX_CLEAR_INSIDE(Program& p, int n);

// Paints diagram n's page rectangle, widened by the label margins, white.
void LOESCHEN(Program& p, int n);
// The four axis numbers and the two axis texts of diagram n (also its box).
void BESCHRIFTUNG(Program& p, int n, std::string_view xtext, std::string_view ytext);
// Zero lines, frame and ticks of diagram n; mode 1 takes the zero-line digits from the flags.
void RAHMEN(Program& p, int n, int mode, int xflag = 0, int yflag = 0);

}  // namespace tarvo

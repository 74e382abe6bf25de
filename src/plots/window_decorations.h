// The frame of the interactive envelope window (APER_MAL) with its slider box and overview strip,
// the value labels of a vertical drag, the slider box's drawing helpers, the progress slider of
// the animated phase-space run, the effective element label and the y factor of a display kind.
#pragma once

#include <string>

namespace tarvo {

class Program;

// The diagrams of the envelope window: the envelope plot, the icon bar, the overview strip and the
// slider box.
inline constexpr int ENVELOPE_DIAGRAM = 3;
inline constexpr int ICON_DIAGRAM = 5;
inline constexpr int OVERVIEW_DIAGRAM = 6;
inline constexpr int SLIDER_DIAGRAM = 7;

// Builds the whole envelope window: beam-line diagram 3, icon bar 5, overview strip 6 with the
// shown range, slider box 7 and the envelope. Clears the full-redraw flag.
void APER_MAL(Program& p);
// The slider box of diagram d (world x 0..1 over the envelope diagram's y window), recorded.
void SLIDERBOX(Program& p, int d);
// A horizontal progress bar at x, y of width w and height h, filled to `fraction` with attribute
// record k; drawn directly, not recorded.
void SLIDER(Program& p, int diagram, float x, float y, float w, float h, float fraction, int k);
// The two value labels at the right of the envelope diagram while its vertical scale is dragged.
void FLUG_TEXTE(Program& p);
// Outline of the rectangle with centre (x, y) and half sizes dx, dy (recorded).
void QUADRAT(Program& p, float x, float y, float dx, float dy);
// Arrow from (x, y) of length len with a head of half width w and height h (recorded).
void PFEIL(Program& p, float x, float y, float len, float w, float h);
// The first 8 characters of element el's label, or of its partner's when its own is blank.
std::string LABEFF(const Program& p, int el);
// The y factor of display kind 1..8: the upper half's plot limit over the kind's own for kinds 5
// and 8, else 1.
float YFAKTOR(const Program& p, int kind);
// Diagnostic: prints the world window and page rectangle of the envelope diagram.
void GERADE_IDENT(Program& p);

}  // namespace tarvo

// The display list of the optics window: every recording operation draws through the plot library
// and then appends its record, so that the picture can be replayed for redraw, zoom, hardcopy and
// picking. Segments let an undo step remove whole plots; full pages go to the page file (LARRY).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/element_walk_records.h"

namespace tarvo {

class Program;

// Pen record: PLOTX(x, y, pen): 3 move, 2 draw, 1 point.
void SPLOT(Program& p, float x, float y, int ipen);
// SPLOT(p, x[k], y[k], 2) for k = 0..n−1 in order: the drawn points of a curve.
void SPLOT_DRAW(Program& p, const float* x, const float* y, std::size_t n);
// Picking record of the floor plan: x, y of the walk record and its words 9, 10 and 12; draws nothing.
void SPLOT_POSITION(Program& p, const WalkRecord& rec);
// Text: n ≠ 0 records |n| characters; n = 0 the text up to and with its first NUL.
void SPLOT_TEXT(Program& p, float x, float y, float height, std::string_view text, float angle, int n);
// Picture start with the device tag, picture kind and the first 32 characters of the title.
void SPLOT_BEGIN(Program& p, std::string_view tag, int kind, std::string_view title);
// Diagram frame; the labels are cut to cx and cy characters (a negative count gives an empty label).
void SPLOT_DIAGRAM(Program& p, int n, float xmin, float xmax, int xdiv, std::string_view xtext, int cx, int xmode,
                   float ymin, float ymax, int ydiv, std::string_view ytext, int cy, int ymode);
void SPLOT_SELECT(Program& p, int n, int k);
void SPLOT_DIAGRAM_STYLE(Program& p, int n, const std::array<int, 4>& grid);
void SPLOT_ATTR(Program& p, int row);
void SPLOT_FILL(Program& p, int mode);
// A comment line for PostScript replays; while the report runs it goes to the PostScript file.
void SPLOT_COMMENT(Program& p, std::string_view text);
void SPLOT_VIEWPORT(Program& p, int n, float xmin, float xmax, float ymin, float ymax);
void SPLOT_TEXTSCALE(Program& p, int n, float psx, float psw, float psy, float psh, float pscw, float psch, float psrx,
                     float psry);
void SPLOT_COLOUR(Program& p, int colour);
void SPLOT_ZOOM(Program& p, int n, int mode);
// Closes the current segment: an undo step removes what follows it.
void SPLOT_SEGMENT(Program& p);
// n = 0 resets the list (frees its pages); n > 0 steps back n segments, n < 0 forward |n|; steps
// tells how far it moved (positive back, negative forward).
void SPLOT_UNDO(Program& p, int n, int& steps);
void SPLOT_INIT(Program& p);

// LOESCH(0) resets the window's list and clears the picture flags; n > 0 clears diagram n; n < 0
// clears diagrams 1 and 2 where they are active.
void LOESCH(Program& p, int n);

// The page store: 2 store the in-core page, 1 fetch the next page, 0 rewind, −1 free the window's
// pages. Returns the mode, −1 when the page file cannot be used (also for a fetch that finds no page).
int LARRY(Program& p, int mode);
// LARRY(p, 1) for a reader of the list: the next page's words are left where the program keeps
// them, and `words` points at its word 1 (at the in-core page's when they had to be read into
// it, and the in-core page holds the page only then). Without a next page `words` stays.
int fetch_page_view(Program& p, const std::int32_t*& words);
// The words of the page that a fetch after page `after` would take, where the program keeps
// them, with its number in k (PAGE_FILE_PAGES + 1 when there is none) and the stamp of the copy
// (the same stamp, the same words); nullptr when there is none or when a fetch would have to read
// the page file. Changes nothing.
const std::int32_t* kept_page_after(Program& p, int after, int& k, std::uint64_t& stamp);
// Writes the pages stored since the last call to the page file; the program runs it whenever it
// waits for input and when it closes down. A write error is reported once, as for any transfer.
void write_stored_pages(Program& p);

}  // namespace tarvo

// The PostScript writer's drawing and text operations on the open page: pen moves and lines,
// painting the path with colour, dash style and width, rotated drawing text, comment lines, and
// the text-page lines of multi-page documents. Outside an open page they write nothing.
#pragma once

#include <span>
#include <string_view>

namespace tarvo {

class Program;

// Pen at (x, y) points: 1 point, 2 line, other move.
// Whether a PostScript page is open: the drawing calls write into it only then.
bool eps_page_open(const Program& p);
void EPS_PLOT(Program& p, float x, float y, int ipen);
// Paints the open path: 1 outline, 2 fill, 3 fill and outline.
void EPS_FILL(Program& p, int mode);
// Drawing text at (x, y) points, height cm, angle degrees; n as for SYMBLX.
void EPS_SYMBOL(Program& p, float x, float y, float height, std::string_view text, float angle, int n);
// Font of the drawing text: family 1..3, style 1..4.
void EPS_TEXT_WIDTH(Program& p, int family, int style);
// The fill colour (any state).
void EPS_SET_COLOUR(Program& p, int icol);
// Attribute array: element 0 the count (at most 15 taken), −1 keeps an attribute.
void EPS_SET_ATTRIBUTES(Program& p, std::span<const int> iattr);
// One comment line as given (line ends turned into blanks).
void EPS_COMMENT(Program& p, std::string_view text);
inline void EPS_SET_CLIP(Program&, float, float, float, float) {}
// Text-page line at the current point; n as for SYMBLX.
void EPS_TEXT_LINE(Program& p, std::string_view text, int n);
// Text at offset (x, y) cm from the current point in the given font, the point kept.
void EPS_TEXT_AT(Program& p, float x, float y, int family, int style, float size, std::string_view text, int n);
// Font and line step (size × spacing) of the text-page lines.
void EPS_TEXT_FONT(Program& p, int family, int style, float size, float spacing);
// Moves the current point dx cm to the right.
void EPS_TEXT_TAB(Program& p, float dx);
// n ≥ 1 skips n lines (at most 999); n ≤ 0 starts a new page.
void EPS_TEXT_PAGE(Program& p, int n);

}  // namespace tarvo

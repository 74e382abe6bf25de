// Text calls of the plot interface and the text helpers the plot library shares: SYMBLX draws an
// aligned, rotated text at a point of the current diagram, NUMBRX a number; NUMKONV, GET_HSYM,
// TEXT_BEREINIGUNG (a text made safe for a PostScript string), EPS_QUETSCH (shortest form of a
// fixed-point number) and TAUSCH (ordering a zoom rectangle).
#pragma once

#include <string>
#include <string_view>

#include "plotlib/plot_text_records.h"

namespace tarvo {

class Program;

// Draws `text` at (x, y) user units: n > 0 the first n characters left-aligned, n < 0 the first −n
// right-aligned, n = 0 the characters before the first NUL centred. height > 0 cm, ≤ 0 its
// absolute value in user x units. Dropped when the point lies outside the clip window.
void SYMBLX(Program& p, float x, float y, float height, std::string_view text, float angle, int n);
// Draws `value` with `decimals` (NUMKONV) at (x, y) user units, height in cm, on the devices in force.
void NUMBRX(Program& p, float x, float y, float height, float value, float angle, int decimals);
// The number as a trimmed fixed-point text: decimals limited to −1..9, −1 drops the decimal point.
std::string NUMKONV(float value, int decimals);
// Text height in user x units of the current diagram.
float GET_HSYM(Program& p, float height);
// Copy of `in` cut or padded with blanks to `length`, made safe inside a PostScript string:
// backslash → slash, "(" and ")" escaped, bytes below 32 and 127 as octal escapes.
std::string TEXT_BEREINIGUNG(std::string_view in, std::size_t length);
// Positions (1-based) of the shortest form of the fixed-point number that ends `text`.
void EPS_QUETSCH(std::string_view text, int& first, int& last);
// The shortened text itself.
std::string quetsch(std::string_view text);
// The width in cm that `text` takes in the plot font `height` cm high, estimated from the
// character widths of Helvetica (the PostScript font; the screen's sans-serif font is up to a
// fifth wider, which the estimate adds). For placing texts that must not run into each other.
float estimated_text_width(std::string_view text, float height);

// A zoom rectangle as PLDIAG_ZOOM receives it, with its ordered limits.
struct ZoomRectangle {
  float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
  float xlo = 0.0f, xhi = 0.0f, ylo = 0.0f, yhi = 0.0f;
};
void TAUSCH(ZoomRectangle& r);

}  // namespace tarvo

// The screen driver: the only code that draws into the graphics window, through the Frame. It
// collects strokes into polylines of up to 1024 points, selects colours, line styles and fonts,
// fills polygons, draws rotated text, clears, waits for a click, moves the input focus, and
// prints a window configuration record. The device-independent calls reach it in pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame/frame.h"
#include "platform/text/fixed_text.h"
#include "plotlib/screen_driver_records.h"

namespace tarvo {

class Program;

// Opens the screen device: PLOTS, and the screen-open word := 1.
void GRAPHX(Program& p, std::string_view device);
// The screen-open word: 1 once the screen device was opened, else 0.
void GRAPHX_IS_OPEN(Program& p, int& status);
// Initialises the driver and the screen's device state while PAGE_OPEN is false.
void PLOTS(Program& p, float width, float height);
// Takes the graphics window's configuration; the next PLOTS initialises again.
void PLOTS_SET_CONFIG(Program& p, const WindowConfig& config);
// 1: point marker; 3: move (new polyline); other: draw to the point. Pixels.
void PLOTS_PEN(Program& p, float x, float y, int pen);
// PLOTS_PEN(p, x[k], y[k], 2) for k = 0..n−1 in order: a run of drawn points of a curve.
void PLOTS_PEN_DRAW(Program& p, const float* x, const float* y, std::size_t n);
// Paints the collected polyline: 2 filled, 1 outlined, 3 both; then empties the path.
void PLOTS_FILL(Program& p, int mode);
// Draws the first n characters of `text` with its upper left at (x, y) pixels; height in cm.
void PLOTS_TEXT(Program& p, float x, float y, float height, std::string_view text, float angle, int n);
// Width and height in pixels of the first n characters of `text` in the font of `height` cm.
void PLOTS_TEXT_EXTENT(Program& p, float height, std::string_view text, int n, float& width, float& h);
// Waits for a left-button press in the graphics window: x and y in pixels; key := 1 when only the
// left button was held, 3 when only the right one, else unchanged. Returns false when no click
// can come any more (the input has ended).
bool PLOTS_WAIT_MOUSE(Program& p, float& x, float& y, int& key);
// Ends the graphics window's focus; code 100 gives the focus to unit 0.
void PLOTS_FOCUS_TEXT(Program& p, int code);
// Ends the graphics window's focus and gives the focus to unit 6.
void PLOTS_FOCUS_CONSOLE(Program& p);
// Takes attribute elements 1..6 that are not −1: 1 fill colour, 4 line colour, 5 line style.
void PLOTS_SET_ATTRIBUTES(Program& p, const int* iattr);
// The fill colour.
void PLOTS_SET_COLOUR(Program& p, int colour);
// SCREEN_PALETTE(c) := colours[c] for c = first..last (colour numbers 0..223).
void PLOTS_SET_PALETTE(Program& p, int first, int last, const std::array<RgbColour, SCREEN_COLOURS>& colours);
// Clears the whole graphics window; the collected path stays.
void PLOTS_CLEAR(Program& p);
// Around drawing that may repeat a picture drawn before (a redraw from the display list): the
// frame may put back the picture the same calls drew last time instead of painting them again.
// The end returns the frame's number for the calls when it keeps them (else 0); `screen_repeat`,
// as the first call after the begin, stands for the calls kept under that number where the frame
// can (false: nothing done, the calls are to be made).
void screen_repeat_begin(Program& p);
std::uint64_t screen_repeat_end(Program& p);
bool screen_repeat(Program& p, std::uint64_t kept);
inline void PLOTS_DUMMY(Program&, int) {}
// One pixel at (ix, iy) in the line colour.
void MARKER(Program& p, int ix, int iy);
// The clip window is not used by the screen driver (PLOTX clips).
inline void SETCLIP(Program&, float, float, float, float) {}
// Prints `caption` and the fields of a window configuration record to `unit` (0: the command
// window, followed by a wait for the Return key).
void WC_TEST(Program& p, std::string_view caption, const WindowConfig& config, int unit);

// The path as the screen shows it: in a path of more than THIN_FROM_POINTS points, a run of more
// than four consecutive points in one pixel column becomes its first, lowest, highest and last
// point, in the order of the path (a curve of many thousand points over a few hundred columns is
// drawn with four points a column). Shorter runs, shorter paths and every other point stay as
// they are.
inline constexpr std::size_t THIN_FROM_POINTS = 256;
void thin_pixel_columns(std::span<const Point> path, std::vector<Point>& out);

// The font option text of a text height in pixels: "t'Arial'h" + height (at least 2 columns) + "b".
std::string screen_font_option(int pixels);
// Rotation of screen text in tenths of a degree: angle × 10 cut toward zero, plus 1 on a multiple of 900.
int screen_text_rotation(float angle);

}  // namespace tarvo

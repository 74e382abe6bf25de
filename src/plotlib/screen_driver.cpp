// The screen driver's state and operations: initialisation from the graphics window's
// configuration, polylines, fills, text, point markers, clearing, the click wait, the focus, the
// palette, and the printout of a window configuration record.
#include "plotlib/screen_driver.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "common/numbers.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_device.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A device coordinate cut toward zero into the frame's 16-bit pixel range (NaN gives the top).
int pixel(float v) {
  if (std::isnan(v)) return 32767;
  // Bounds are tested before the cast so that the conversion stays in int range: 1e9 gives 32767,
  // −5.9 gives −5 and 0.7 gives 0.
  if (v <= -32768.0f) return -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<int>(v);  // truncates toward zero
}

// Every drawing call begins by bringing the graphics window forward once after the focus moved away.
void focus_step(Program& p) {
  PlotScreenState& s = p.PLOT_SCREEN;
  // PLOTS_FOCUS_TEXT and PLOTS_FOCUS_CONSOLE clear SCREEN_FOCUS, so only the first drawing call
  // after them calls frame.focus.
  if (s.SCREEN_FOCUS) return;
  p.frame.focus(s.SCREEN_UNIT);
  s.SCREEN_FOCUS = true;
}

// Selects colour number c: unset (negative) colours draw black; others are limited to 0..223.
void select_colour(Program& p, int c) {
  PlotScreenState& s = p.PLOT_SCREEN;
  // A negative colour goes out as RGB black even when the frame takes colours by index.
  if (c < 0) {
    p.frame.set_colour_rgb(s.SCREEN_UNIT, rgb(0, 0, 0));
    return;
  }
  // Numbers above 223 are cut to 223. In index mode colour 5 reaches the frame as index 37; in RGB
  // mode it is looked up in SCREEN_PALETTE.
  c = std::min(c, SCREEN_COLOURS - 1);
  if (s.SCREEN_RGB_MODE)
    p.frame.set_colour_rgb(s.SCREEN_UNIT, s.SCREEN_PALETTE[static_cast<std::size_t>(c)]);
  else
    p.frame.set_colour_index(s.SCREEN_UNIT, c + 32);
}

// Line style mask of the style in force; an unset or unknown style is solid.
int style_mask(const PlotScreenState& s) {
  // With the default masks, styles 1 and 2 are solid, 3 and 4 give 0xAAAA, and 5 and 6 give
  // 0xEEEE.
  if (s.SCREEN_LINE_STYLE < 1 || s.SCREEN_LINE_STYLE > 6) return 0xFFFF;
  return s.SCREEN_STYLE_MASKS[static_cast<std::size_t>(s.SCREEN_LINE_STYLE - 1)];
}

std::span<const Point> collected_path(const PlotScreenState& s) {
  return {s.SCREEN_PATH.data(), static_cast<std::size_t>(s.SCREEN_PATH_COUNT)};
}

// Draws points 1..count of the path as one polyline in the line colour and style.
void draw_path(Program& p) {
  PlotScreenState& s = p.PLOT_SCREEN;
  select_colour(p, s.SCREEN_LINE_COLOUR);
  // The colour is set before this test, so a path of 0 or 1 points draws nothing but still leaves
  // the line colour selected.
  if (s.SCREEN_PATH_COUNT < 2) return;
  p.frame.set_line_style(s.SCREEN_UNIT, style_mask(s));
  thin_pixel_columns(collected_path(s), s.thinned_path);
  p.frame.polyline(s.SCREEN_UNIT, s.thinned_path);
}

// Selects the font for a text height in cm when it differs from the one in force.
void select_font(Program& p, float height) {
  PlotScreenState& s = p.PLOT_SCREEN;
  // The exact comparison reselects on any change. Because SCREEN_FONT_HEIGHT starts at 0, a height
  // of 0 selects no font until another height has been chosen.
  if (height == s.SCREEN_FONT_HEIGHT) return;
  // UNITS_PER_CM_Y is set by PLOTS. For example, 0.5 cm gives 18.9, rounded to 19 pixels; a
  // product that round_to_int cannot give gives 0.
  const int pixels = round_to_int(static_cast<double>(height) * p.PLOT_DEVICE.UNITS_PER_CM_Y).value_or(0);
  p.frame.choose_font(s.SCREEN_UNIT, screen_font_option(pixels));
  s.font_pixel_height = pixels;
  s.SCREEN_FONT_HEIGHT = height;
}

std::string_view first_chars(std::string_view text, int n) {
  // n is clamped to 0..size: a negative n gives an empty text, and an n past the end gives the
  // whole text.
  return text.substr(0, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(text.size()))));
}

// The lines are the caption with a leading blank, a blank line only for a unit, the title, and the
// integer fields as label plus a 6-column value, with blank lines between the groups.
std::vector<std::string> config_lines(std::string_view caption, const WindowConfig& c, bool to_unit) {
  std::vector<std::string> lines;
  lines.emplace_back(" ").append(caption);
  if (to_unit) lines.emplace_back();
  lines.emplace_back(" title : ").append(c.title.view());
  lines.emplace_back();
  const std::pair<const char*, std::int32_t> values[] = {
      {"           numxpixels =", c.numxpixels}, {"           numypixels =", c.numypixels},
      {"          numtextcols =", c.numtextcols}, {"          numtextrows =", c.numtextrows},
      {"            numcolors =", c.numcolors},   {"             fontsize =", c.fontsize},
      {"         bitsperpixel =", c.bitsperpixel},
  };
  for (const auto& [label, value] : values)
    lines.push_back(fio::format_record("(A,I6)", {std::string_view(label), value}));
  lines.emplace_back("       extendfontname =").append(c.extendfontname.view());
  lines.emplace_back();
  lines.push_back(fio::format_record("(A,I6)", {std::string_view("       extendfontsize ="), c.extendfontsize}));
  lines.push_back(
      fio::format_record("(A,I6)", {std::string_view(" extendfontattributes ="), c.extendfontattributes}));
  lines.emplace_back();
  return lines;
}

}  // namespace

void thin_pixel_columns(std::span<const Point> path, std::vector<Point>& out) {
  out.clear();
  const std::size_t n = path.size();
  // Paths of up to 256 points are copied unchanged.
  if (n <= THIN_FROM_POINTS) {
    out.assign(path.begin(), path.end());
    return;
  }
  std::size_t a = 0;
  // Only consecutive points form a run, so a column that the path leaves and enters again starts a
  // new run.
  while (a < n) {
    // The run of points in the column of point a, with its lowest and highest point (the first
    // of equals), in one pass.
    const int x = path[a].x;
    std::size_t b = a + 1, low = a, high = a;
    int low_y = path[a].y, high_y = low_y;
    for (; b < n && path[b].x == x; ++b) {
      const int y = path[b].y;
      if (y < low_y) {
        low_y = y;
        low = b;
      }
      if (y > high_y) {
        high_y = y;
        high = b;
      }
    }
    // Runs of up to four points cannot be cut to four, so they are copied whole.
    if (b - a <= 4) {
      out.insert(out.end(), path.begin() + static_cast<std::ptrdiff_t>(a), path.begin() + static_cast<std::ptrdiff_t>(b));
    } else {
      // First, lowest and highest (in the order of the path), last; each point once.
      const std::size_t keep[4] = {a, std::min(low, high), std::max(low, high), b - 1};
      // keep is sorted, so repeated indices sit side by side. For example, y = 5, 9, 2, 7, 3, 8 in
      // one column gives keep = {a, a+1, a+2, a+5}, which keeps y 5, 9, 2 and 8.
      for (int k = 0; k < 4; ++k)
        if (k == 0 || keep[k] != keep[k - 1]) out.push_back(path[keep[k]]);
    }
    a = b;
  }
}

std::string screen_font_option(int pixels) {
  std::string digits = std::to_string(pixels);
  // A height of 7 gives "t'Arial'h 7b", and 19 gives "t'Arial'h19b".
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
  return "t'Arial'h" + digits + "b";
}

int screen_text_rotation(float angle) {
  const int r = trunc_to_int(static_cast<double>(angle) * 10.0).value_or(0);
  // Traced: 45.55 gives 455; 90 gives 900, so 901; 0 gives 1; −90 gives −900, so −899.
  return r % 900 == 0 ? r + 1 : r;
}

void GRAPHX(Program& p, std::string_view /*device*/) {
  // The open word is set even when PLOTS returns at once because a page is already open.
  PLOTS(p, 0.0f, 0.0f);
  p.PLOT_SCREEN.screen_open = 1;
}

void GRAPHX_IS_OPEN(Program& p, int& status) { status = p.PLOT_SCREEN.screen_open; }

void PLOTS(Program& p, float /*width*/, float /*height*/) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  PlotScreenState& s = p.PLOT_SCREEN;
  // PLOTS_SET_CONFIG clears PAGE_OPEN, so only the next call rereads the configuration.
  if (d.PAGE_OPEN) return;
  d.UNITS_PER_CM_X = SCREEN_UNITS_PER_CM;
  d.UNITS_PER_CM_Y = SCREEN_UNITS_PER_CM;
  d.PAGE_OPEN = true;
  d.DEVICE_WIDTH = s.SCREEN_WINDOW_CONFIG.numxpixels;
  d.DEVICE_HEIGHT = s.SCREEN_WINDOW_CONFIG.numypixels;
  // For example, 1024 pixels wide gives about 27.09 cm.
  d.PAGE_WIDTH = static_cast<float>(s.SCREEN_WINDOW_CONFIG.numxpixels) / d.UNITS_PER_CM_X;
  d.PAGE_HEIGHT = static_cast<float>(s.SCREEN_WINDOW_CONFIG.numypixels) / d.UNITS_PER_CM_Y;
  p.PLOT_SETTINGS.screen_colour_count = 3;
  p.PLOT_SETTINGS.path_length = SCREEN_PATH_LENGTH;
  // With numcolors of 1 or less, colours go out as RGB.
  s.SCREEN_RGB_MODE = s.SCREEN_WINDOW_CONFIG.numcolors <= 1;
  d.Y_DIRECTION = -1;
  d.PICK_TOLERANCE_X = 3;
  d.PICK_TOLERANCE_Y = 3;
  for (int n = 0; n < DIAGRAM_COUNT; ++n) {
    PLDIAG_INIT_FRAME(p, n, 0.0f, d.PAGE_WIDTH, 0.0f, d.PAGE_HEIGHT);
    PLDIAG_INIT_WINDOW(p, n, 0.0f, d.PAGE_WIDTH, 0.0f, d.PAGE_HEIGHT);
  }
  PLDIAG(p, -1);
  PLDIAG(p, 0);
  // The window counts as focused, so the first drawing call does not call frame.focus.
  s.SCREEN_FOCUS = true;
}

void PLOTS_SET_CONFIG(Program& p, const WindowConfig& config) {
  p.PLOT_SCREEN.SCREEN_WINDOW_CONFIG = config;
  p.PLOT_DEVICE.PAGE_OPEN = false;
}

void PLOTS_PEN(Program& p, float x, float y, int pen) {
  PlotScreenState& s = p.PLOT_SCREEN;
  // The focus step comes before the NaN test, so a dropped point still brings the window forward,
  // and the path stays as it is.
  focus_step(p);
  if (std::isnan(x) || std::isnan(y)) return;
  const Point at{pixel(x), pixel(y)};
  if (pen == 1) {
    select_colour(p, s.SCREEN_LINE_COLOUR);
    MARKER(p, at.x, at.y);
    return;
  }
  if (pen == 3 || s.SCREEN_PATH_COUNT >= SCREEN_PATH_LENGTH) {
    const bool full = s.SCREEN_PATH_COUNT >= SCREEN_PATH_LENGTH;
    draw_path(p);
    // Drawing on past a full path starts the new path with the last drawn point so that the line
    // has no gap; a move starts a one-point path at the new position.
    if (full && pen != 3) {
      s.SCREEN_PATH[0] = s.SCREEN_PATH[SCREEN_PATH_LENGTH - 1];
      s.SCREEN_PATH[1] = at;
      s.SCREEN_PATH_COUNT = 2;
    } else {
      s.SCREEN_PATH[0] = at;
      s.SCREEN_PATH_COUNT = 1;
    }
    return;
  }
  s.SCREEN_PATH[static_cast<std::size_t>(s.SCREEN_PATH_COUNT++)] = at;
}

void PLOTS_PEN_DRAW(Program& p, const float* x, const float* y, std::size_t n) {
  if (n == 0) return;
  PlotScreenState& s = p.PLOT_SCREEN;
  focus_step(p);  // once: nothing below takes the focus away
  for (std::size_t k = 0; k < n; ++k) {
    // A NaN point is skipped without breaking the line, so the next valid point joins the previous
    // one.
    if (std::isnan(x[k]) || std::isnan(y[k])) continue;
    const Point at{pixel(x[k]), pixel(y[k])};
    if (s.SCREEN_PATH_COUNT >= SCREEN_PATH_LENGTH) {
      draw_path(p);
      s.SCREEN_PATH[0] = s.SCREEN_PATH[SCREEN_PATH_LENGTH - 1];
      s.SCREEN_PATH[1] = at;
      s.SCREEN_PATH_COUNT = 2;
      continue;
    }
    s.SCREEN_PATH[static_cast<std::size_t>(s.SCREEN_PATH_COUNT++)] = at;
  }
}

void PLOTS_FILL(Program& p, int mode) {
  PlotScreenState& s = p.PLOT_SCREEN;
  focus_step(p);
  if (s.SCREEN_PATH_COUNT >= 2) {
    // Mode 3 fills first and outlines afterwards, so the outline lies over the fill.
    if (mode == 2 || mode == 3) {
      select_colour(p, s.SCREEN_FILL_COLOUR);
      thin_pixel_columns(collected_path(s), s.fill_corners);
      p.frame.polygon(s.SCREEN_UNIT, s.fill_corners, true);
    }
    if (mode == 1 || mode == 3) draw_path(p);
  }
  // The path is emptied for every mode and count, including modes that draw nothing.
  s.SCREEN_PATH_COUNT = 0;
}

void PLOTS_TEXT(Program& p, float x, float y, float height, std::string_view text, float angle, int n) {
  PlotScreenState& s = p.PLOT_SCREEN;
  focus_step(p);
  select_colour(p, s.SCREEN_LINE_COLOUR);
  select_font(p, height);
  p.frame.set_text_rotation(s.SCREEN_UNIT, screen_text_rotation(angle));
  const Point at{pixel(x), pixel(y)};
  p.frame.move_to(s.SCREEN_UNIT, at);
  // An n of 0 or less draws an empty text, because first_chars clamps n.
  p.frame.draw_text(s.SCREEN_UNIT, at, first_chars(text, n));
}

void PLOTS_TEXT_EXTENT(Program& p, float height, std::string_view text, int n, float& width, float& h) {
  PlotScreenState& s = p.PLOT_SCREEN;
  focus_step(p);
  select_font(p, height);
  width = static_cast<float>(p.frame.text_extent(s.SCREEN_UNIT, first_chars(text, n)));
  // The height is the font's pixel height plus 5 percent: 19 pixels give 19.95.
  h = static_cast<float>(s.font_pixel_height) * 1.05f;
}

bool PLOTS_WAIT_MOUSE(Program& p, float& x, float& y, int& key) {
  focus_step(p);
  const std::optional<MouseEvent> event = p.frame.wait_mouse(p.PLOT_SCREEN.SCREEN_UNIT, MOUSE_LBUTTONDOWN);
  if (!event) return false;
  x = static_cast<float>(event->x);
  y = static_cast<float>(event->y);
  // With any other key state, key keeps the caller's value.
  if (event->key_state == KEY_LBUTTON) key = 1;
  if (event->key_state == KEY_RBUTTON) key = 3;
  return true;
}

void PLOTS_FOCUS_TEXT(Program& p, int code) {
  PlotScreenState& s = p.PLOT_SCREEN;
  if (!s.SCREEN_FOCUS) return;
  // Any other code only ends the focus; the next drawing call brings the graphics window forward
  // again.
  if (code == 100) p.frame.focus(0);
  s.SCREEN_FOCUS = false;
}

void PLOTS_FOCUS_CONSOLE(Program& p) {
  PlotScreenState& s = p.PLOT_SCREEN;
  if (!s.SCREEN_FOCUS) return;
  p.frame.focus(6);
  s.SCREEN_FOCUS = false;
}

void PLOTS_SET_ATTRIBUTES(Program& p, const int* iattr) {
  PlotScreenState& s = p.PLOT_SCREEN;
  int* fields[6] = {&s.SCREEN_FILL_COLOUR, &s.spare_attribute_2, &s.spare_attribute_3,
                    &s.SCREEN_LINE_COLOUR, &s.SCREEN_LINE_STYLE, &s.spare_attribute_6};
  // iattr is read at indices 1..6, so it needs at least 7 elements. Elements 2, 3 and 6 only fill
  // the spare fields.
  for (int k = 1; k <= 6; ++k)
    if (iattr[k] != -1) *fields[k - 1] = iattr[k];
}

void PLOTS_SET_COLOUR(Program& p, int colour) {
  focus_step(p);
  p.PLOT_SCREEN.SCREEN_FILL_COLOUR = colour;
}

void PLOTS_SET_PALETTE(Program& p, int first, int last, const std::array<RgbColour, SCREEN_COLOURS>& colours) {
  // The range is cut to 0..223, and first > last changes nothing.
  for (int c = std::max(first, 0); c <= last && c < SCREEN_COLOURS; ++c)
    p.PLOT_SCREEN.SCREEN_PALETTE[static_cast<std::size_t>(c)] = colours[static_cast<std::size_t>(c)];
}

void PLOTS_CLEAR(Program& p) {
  focus_step(p);
  p.frame.clear(p.PLOT_SCREEN.SCREEN_UNIT);
}

void screen_repeat_begin(Program& p) {
  if (!p.PLOT_DEVICE.SCREEN_ON) return;
  focus_step(p);  // a focus call between would end the repeat
  p.frame.begin_repeatable_drawing(p.PLOT_SCREEN.SCREEN_UNIT);
}

std::uint64_t screen_repeat_end(Program& p) { return p.frame.end_repeatable_drawing(p.PLOT_SCREEN.SCREEN_UNIT); }

bool screen_repeat(Program& p, std::uint64_t kept) {
  // With the screen off it returns false without asking the frame, so the caller makes the drawing
  // calls.
  return p.PLOT_DEVICE.SCREEN_ON && p.frame.repeat_drawing(p.PLOT_SCREEN.SCREEN_UNIT, kept);
}

void MARKER(Program& p, int ix, int iy) {
  const int unit = p.PLOT_SCREEN.SCREEN_UNIT;
  // A move and a line to the same point set one pixel in the colour the caller selected; PLOTS_PEN
  // selects the line colour first.
  p.frame.move_to(unit, Point{ix, iy});
  p.frame.line_to(unit, Point{ix, iy});
}

void WC_TEST(Program& p, std::string_view caption, const WindowConfig& config, int unit) {
  const std::vector<std::string> lines = config_lines(caption, config, unit != 0);
  // The lines go to the command window, and then an input line is read before returning.
  if (unit == 0) {
    for (const std::string& line : lines) p.frame.write_text(COMMAND_WINDOW_UNIT, line, true);
    p.frame.read_line(COMMAND_WINDOW_UNIT, INPUT_LINE_LENGTH);
    return;
  }
  // For a unit with no open file, the lines are appended to kept_listings.
  if (!p.units.inquire(unit).opened) {
    p.PLOT_SCREEN.kept_listings.insert(p.PLOT_SCREEN.kept_listings.end(), lines.begin(), lines.end());
    return;
  }
  for (const std::string& line : lines) p.units.write_record(unit, line);
}

}  // namespace tarvo

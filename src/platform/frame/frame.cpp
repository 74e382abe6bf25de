// The parts of the frame interface that every frame shares: a dialog's controls and callbacks.
#include "platform/frame/frame.h"

#include <algorithm>

namespace tarvo {

namespace {

// Saturates rather than wraps, so a width of 40000 is stored as 32767 instead of a negative
// number.
std::int16_t to_int16(int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

std::vector<Point> band_dots(Point top_left, Point bottom_right, int spacing) {
  std::vector<Point> dots;
  const int left = top_left.x, top = top_left.y, right = bottom_right.x, bottom = bottom_right.y;
  if (!(left < right && top < bottom)) return dots;
  const int step = std::max(spacing, 1);
  // The dot is added before the test, so the last x can pass `right`: with left 0, right 10 and
  // step 4 the dots fall at x 0, 4, 8 and 12.
  for (int x = left;; x += step) {
    dots.push_back({x, top});
    dots.push_back({x, bottom});
    if (x >= right) break;
  }
  // Starts one step below `top` because the first loop already placed the top-edge dots; y can
  // likewise pass `bottom`.
  for (int y = top + step;; y += step) {
    dots.push_back({left, y});
    dots.push_back({right, y});
    if (y >= bottom) break;
  }
  return dots;
}

void Frame::invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing) {
  for (const Point& dot : band_dots(top_left, bottom_right, spacing))
    set_pixel(unit, dot, 0xFFFFFFu - (get_pixel(unit, dot) & 0xFFFFFFu));
}

void Frame::polyline(int unit, std::span<const Point> points) {
  if (points.empty()) return;
  move_to(unit, points.front());
  // The first point was used by move_to; with one point the call only moves.
  for (const Point& at : points.subspan(1)) line_to(unit, at);
}

WindowConfig new_window_config(int width, int height, int cell_width, int cell_height, int font_height) {
  WindowConfig c;
  c.numxpixels = to_int16(width);
  c.numypixels = to_int16(height);
  // The max with 1 keeps a zero or negative cell size from dividing by zero.
  c.numtextcols = to_int16(width / std::max(cell_width, 1));
  c.numtextrows = to_int16(height / std::max(cell_height, 1));
  c.numcolors = 256;
  c.fontsize = pack_font_size(cell_width, font_height);
  // A single NUL gives an empty title under the NUL-ends-it rule.
  c.title = std::string_view("\0", 1);
  c.bitsperpixel = 24;
  c.numvideopages = 1;
  c.mode = 0;
  c.adapter = 0;
  c.monitor = 0;
  c.memory = 0;
  c.environment = 0;
  c.extendfontname = std::string_view("\0", 1);
  c.extendfontsize = c.fontsize;
  c.extendfontattributes = 0;
  return c;
}

DialogControl* Dialog::control(int id) {
  for (auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

const DialogControl* Dialog::control(int id) const {
  for (const auto& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

void Dialog::run_callback(int id, int callback_type) {
  // Every registered callback for this id runs, in registration order; empty functions are
  // skipped.
  for (auto& [control_id, callback] : callbacks)
    if (control_id == id && callback) callback(*this, id, callback_type);
}

bool Dialog::has_callback(int id) const {
  for (const auto& [control_id, callback] : callbacks)
    if (control_id == id && callback) return true;
  return false;
}

void Dialog::change_state(int id, int state) {
  // The callback runs even when no control has this id.
  if (DialogControl* c = control(id)) c->state = state;
  run_callback(id);
}

void Dialog::change_text(int id, std::string text) {
  if (DialogControl* c = control(id)) c->text = std::move(text);
  run_callback(id);
}

}  // namespace tarvo

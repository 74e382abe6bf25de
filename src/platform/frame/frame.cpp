// The parts of the frame interface that every frame shares: a dialog's controls and callbacks.
#include "platform/frame/frame.h"

#include <algorithm>

namespace tarvo {

namespace {

std::int16_t to_int16(int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

WindowConfig new_window_config(int width, int height, int cell_width, int cell_height, int font_height) {
  WindowConfig c;
  c.numxpixels = to_int16(width);
  c.numypixels = to_int16(height);
  c.numtextcols = to_int16(width / std::max(cell_width, 1));
  c.numtextrows = to_int16(height / std::max(cell_height, 1));
  c.numcolors = 256;
  c.fontsize = pack_font_size(cell_width, font_height);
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
  for (auto& [control_id, callback] : callbacks)
    if (control_id == id && callback) callback(*this, id, callback_type);
}

bool Dialog::has_callback(int id) const {
  for (const auto& [control_id, callback] : callbacks)
    if (control_id == id && callback) return true;
  return false;
}

void Dialog::change_state(int id, int state) {
  if (DialogControl* c = control(id)) c->state = state;
  run_callback(id);
}

void Dialog::change_text(int id, std::string text) {
  if (DialogControl* c = control(id)) c->text = std::move(text);
  run_callback(id);
}

}  // namespace tarvo

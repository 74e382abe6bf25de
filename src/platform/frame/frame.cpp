// The parts of the frame interface that every frame shares: a dialog's controls and callbacks.
#include "platform/frame/frame.h"

namespace tarvo {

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

void Dialog::change_state(int id, int state) {
  if (DialogControl* c = control(id)) c->state = state;
  run_callback(id);
}

void Dialog::change_text(int id, std::string text) {
  if (DialogControl* c = control(id)) c->text = std::move(text);
  run_callback(id);
}

}  // namespace tarvo

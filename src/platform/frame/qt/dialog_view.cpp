// Copies, events and differences of dialog records between the program and the window thread.
#include "platform/frame/qt/dialog_view.h"

#include <algorithm>

namespace tarvo {

namespace {

bool same_control(const DialogControl& a, const DialogControl& b) {
  // changed_controls relies on this comparison. A difference in any field compared here sends the
  // whole control to the window again.
  return a.id == b.id && a.kind == b.kind && a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.text == b.text && a.state == b.state && a.enabled == b.enabled &&
         a.items == b.items && a.range_min == b.range_min && a.range_max == b.range_max;
}

}  // namespace

DialogView view_of(const Dialog& dialog) { return {dialog.title, dialog.width, dialog.height, dialog.controls}; }

// The search walks back over the radio buttons just before the control, then forward to the end of
// the run. Example: for controls [Static, R5, R6, R7, Edit] and id 6, the result is {5, 6, 7}. An
// unknown id gives an empty list.
std::vector<int> radio_group(const std::vector<DialogControl>& controls, int id) {
  const auto at = std::find_if(controls.begin(), controls.end(), [id](const DialogControl& c) { return c.id == id; });
  if (at == controls.end() || at->kind != ControlKind::RadioButton) return {};
  auto first = at;
  while (first != controls.begin() && std::prev(first)->kind == ControlKind::RadioButton) --first;
  std::vector<int> ids;
  for (auto it = first; it != controls.end() && it->kind == ControlKind::RadioButton; ++it) ids.push_back(it->id);
  return ids;
}

void take_user_change(Dialog& dialog, const DialogEvent& event) {
  DialogControl* control = dialog.control(event.control);
  // An event for a control the record no longer has is dropped. Pressed and Closed events change
  // nothing in the record.
  if (control == nullptr) return;
  if (event.kind == DialogEvent::Kind::Text) {
    control->text = event.text;
    return;
  }
  if (event.kind != DialogEvent::Kind::State) return;
  control->state = event.state;
  // Only a button turned on clears its group. An event with state 0 leaves the other buttons as
  // they are.
  if (control->kind == ControlKind::RadioButton && event.state != 0)
    for (int other : radio_group(dialog.controls, event.control))
      if (other != event.control) dialog.control(other)->state = 0;
}

bool has_callback(const Dialog& dialog, int id) {
  return dialog.has_callback(id);
}

// Controls are matched by id, not by position. A control that exists only in `after` counts as
// changed, and one that exists only in `before` is not reported.
std::vector<DialogControl> changed_controls(const std::vector<DialogControl>& before,
                                            const std::vector<DialogControl>& after) {
  std::vector<DialogControl> changed;
  for (const DialogControl& c : after) {
    const auto old = std::find_if(before.begin(), before.end(), [&c](const DialogControl& b) { return b.id == c.id; });
    if (old == before.end() || !same_control(*old, c)) changed.push_back(c);
  }
  return changed;
}

}  // namespace tarvo

// What crosses between the program thread, which owns a Dialog and runs its callbacks, and the
// window thread, which shows it: a copy of the dialog without its callbacks, the user's changes
// as events, and the controls a callback changed.
#pragma once

#include <string>
#include <vector>

#include "platform/frame/frame.h"

namespace tarvo {

// A dialog as the window thread shows it.
struct DialogView {
  std::string title;
  int width = 0, height = 0;
  std::vector<DialogControl> controls;
};

DialogView view_of(const Dialog& dialog);

// A user's action in a shown dialog, identified by the key the frame gave the dialog.
struct DialogEvent {
  enum class Kind {
    State,    // a radio button, check box, list, combo box or scroll bar changed
    Text,     // an edit field changed
    Pressed,  // a push button was pressed
    Closed    // the dialog was closed without a push button
  };
  int key = 0;
  Kind kind = Kind::State;
  int control = 0;
  int state = 0;
  std::string text;  // Latin-1
};

// Radio buttons that follow one another in the control list form a group, of which one is on.
// The ids of the group `id` belongs to (empty when it is no radio button).
std::vector<int> radio_group(const std::vector<DialogControl>& controls, int id);

// Takes a user's State or Text event into the dialog record; a radio button turned on turns
// the others of its group off. Callbacks are not run here.
void take_user_change(Dialog& dialog, const DialogEvent& event);

bool has_callback(const Dialog& dialog, int id);

// The controls of `after` that differ from the control of the same id in `before`.
std::vector<DialogControl> changed_controls(const std::vector<DialogControl>& before,
                                            const std::vector<DialogControl>& after);

}  // namespace tarvo

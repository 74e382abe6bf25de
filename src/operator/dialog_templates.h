// The dialog templates of the operator tools as data: per resource its title, font, size and
// controls (ids, kinds, texts, positions and sizes in dialog units). The frame lays them out (Qt)
// or lists them and takes scripted answers (terminal).
#pragma once

#include <initializer_list>
#include <optional>

#include "platform/frame/frame.h"

namespace tarvo {

class Program;

// The dialog of template `resource`; nullopt for a resource the table does not hold.
std::optional<Dialog> dialog_template(int resource);
// The font of template `resource`: face and point size ("MS Sans Serif" 10 when unknown).
struct DialogFont {
  const char* face;
  int points;
};
DialogFont dialog_font(int resource);

// Shows `dialog` modally until one of `end_ids` closes it. Any other close (close box, Escape)
// shows it again; when the frame can no longer show it or take an answer (input ended, window
// gone), the result is `fallback` (the dialog's end button), so the loop ends.
int show_until(Program& p, Dialog& dialog, std::initializer_list<int> end_ids, int fallback);

}  // namespace tarvo

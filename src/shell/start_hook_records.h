// The records and constants that online/start_hook.h works on, apart from its routines so that
// `Program` can hold them. The start hook INITIALSETTINGS, the first code of a run: it settles what
// must be known before the main program opens its windows (the program folder and the names derived
// from it, the temporary folder, the settings file with the edition, the device mode and the dialog
// language, and the menu layout of the edition).
#pragma once

#include <cstdint>

namespace tarvo {

class Program;

// MENU_STATE: the menu layout of the edition. Menus 1..standard are the standard menus, the next
// `macro` ones the macro menus, the next `extra` ones the extra menus; the help menu follows.
struct MenuState {
  std::int32_t standard = 0;
  std::int32_t macro = 0;   // at most 3
  std::int32_t extra = 0;
  bool macro_placeholders_made = false;  // set by the menu builder
  bool extra_placeholders_made = false;
};

}  // namespace tarvo

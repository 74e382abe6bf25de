// The macro menus on the menu bar, built from the macro menu table of the store. The menu bar
// itself comes with the shell's menus; until they are built each operation reports plainly that
// it is not available.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Slot 0: the macro menu `menu` again, empty, with its shown title; slots 1..20 with item 0: its
// entry appended in the state of `mode`; with item above 0: menu item `item` set to that state.
int MAKRO_MENUE(Program& p, int menu, int slot, int mode, int item);
// Deletes the menu at `position` of the menu bar and inserts an empty one titled `title` there.
void MENUE_KOPF(Program& p, int position, std::string_view title);

}  // namespace tarvo

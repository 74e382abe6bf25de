// The macro menus on the menu bar, built from the macro menu table of the store, and the two
// general helpers that replace a whole menu and append or change one of its entries.
#pragma once

#include <string_view>

#include "platform/frame/frame.h"

namespace tarvo {

class Program;

// Slot 0: the macro menu `menu` again, empty, with its shown title; slots 1..20 with item 0: its
// entry appended with the flags of `code`; with item above 0: menu item `item` set to them.
// Always 0.
int MAKRO_MENUE(Program& p, int menu, int slot, int code, int item);
// Deletes the menu at `position` of the menu bar and inserts an empty one titled `title` there.
int MENUE_KOPF(Program& p, int position, std::string_view title);
// Item 0: appends an entry with the text (trailing blanks removed), the flags of `code` (1..5) and
// the callback; item 1 or more: sets the flags of that item. Always 0.
int MENUE_HALS(Program& p, int menu, int item, int code, std::string_view text, MenuCallback callback);

// The frame's item flags of a menu flag code 1..5; 0 for other codes.
int menu_flags_of_code(int code);

}  // namespace tarvo

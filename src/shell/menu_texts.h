// The texts of the fixed menu items: text 355 of the current language holds them all, one after
// the other, each ended by a separator; INIT_MENU_TEXTE cuts it, MENU_TEXT hands out one item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;

// Cuts a list text: its first character is the separator, runs of separators count as one, and
// the text ends at its first "~". At most `max_items` items; "\r" becomes a blank and a line
// break when `line_breaks` is set.
std::vector<std::string> cut_list_text(std::string_view text, int max_items, bool line_breaks = false);

// Cuts text 355 of the current language into the menu texts (at most 110 items).
void INIT_MENU_TEXTE(Program& p);
// Menu text n followed by a NUL; "&" and a NUL for n outside 1..109 or beyond the texts cut.
std::string MENU_TEXT(const Program& p, int n);
// Lists the 73 menu-text numbers that the menus use, each with its text.
void MENU_TEXTE_TEST(Program& p);

}  // namespace tarvo

// The macro menus on the menu bar and the helpers that build a menu and its entries.
#include "shell/macro_menu_bar.h"

#include <iostream>
#include <string>

#include "program/program.h"

namespace tarvo {

namespace {

// Returns an empty view for empty or all-blank text; otherwise the text up to its last non-blank,
// e.g. "Run  " gives "Run".
std::string_view without_trailing_blanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

}  // namespace

// Code 0 and any code above 5 give 0, which MENUE_HALS takes as "leave the menu alone".
int menu_flags_of_code(int code) {
  switch (code) {
    case 1: return MENU_ENABLED | MENU_UNCHECKED;
    case 2: return MENU_GRAYED | MENU_UNCHECKED;
    case 3: return MENU_ENABLED | MENU_CHECKED;
    case 4: return MENU_GRAYED | MENU_CHECKED;
    case 5: return MENU_SEPARATOR;
    default: return 0;
  }
}

int MAKRO_MENUE(Program& p, int menu, int slot, int code, int item) {
  // Macro menus are placed after the standard menus: with p.MENU_STATE.standard 5, menu 2 lands at
  // bar position 7.
  const int position = p.MENU_STATE.standard + menu;
  // Slot 0 only rebuilds the menu head, and does so only for menu 1..MACRO_MENUS; other menus are
  // ignored.
  if (slot == 0) {
    if (menu >= 1 && menu <= MACRO_MENUS) MENUE_KOPF(p, position, p.MACRO_MENUS.at(menu, 0).shown.view());
    return 0;
  }
  if (menu < 1 || menu > MACRO_MENUS || slot < 1 || slot > MACRO_MENU_ENTRIES) return 0;
  // The callback holds p by reference and menu and slot by value, so p must outlive the menu
  // entry. At click time it runs the macro slot only if a handler has been set.
  MenuCallback callback = [&p, menu, slot](bool) {
    if (p.SHELL_STATE.run_macro_slot) p.SHELL_STATE.run_macro_slot(menu, slot);
  };
  // The bar position, not the macro menu number, is passed on as MENUE_HALS's menu argument.
  MENUE_HALS(p, position, item, code, p.MACRO_MENUS.at(menu, slot).shown.view(), std::move(callback));
  return 0;
}

int MENUE_KOPF(Program& p, int position, std::string_view title) {
  p.frame.delete_menu(position, 0);
  std::string shown(without_trailing_blanks(title));
  // An all-blank title keeps its first character, and an empty title becomes " ", so the inserted
  // menu never has an empty name.
  if (shown.empty()) shown = title.empty() ? std::string(" ") : std::string(title.substr(0, 1));
  // The frame receives the title with an explicit trailing NUL character.
  shown.push_back('\0');
  p.frame.insert_menu(position, 0, shown, MENU_ENABLED, {});
  return 0;
}

int MENUE_HALS(Program& p, int menu, int item, int code, std::string_view text, MenuCallback callback) {
  const int flags = menu_flags_of_code(code);
  // An unknown code changes nothing, neither appending an entry nor changing one.
  if (flags == 0) return 0;
  if (item == 0) {
    std::string shown(without_trailing_blanks(text));
    shown.push_back('\0');
    // The failure line is a trace on the error output, not command-window output.
    if (!p.frame.append_menu(menu, shown, flags, std::move(callback)))
      std::clog << " +++ menue_hals - APPENDMENUQQ fehlerhaft\n";
    return 0;
  }
  // For an existing item only the flags change; the text and callback are not used.
  p.frame.modify_menu_flags(menu, item, flags);
  return 0;
}

}  // namespace tarvo

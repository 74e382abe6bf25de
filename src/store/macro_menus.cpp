// MAKRO_LIB, LANG_NAME and MAKRO_LIB_UPDATE over the macro menu table.
#include "store/macro_menus.h"

#include <algorithm>
#include <string>

#include "program/program.h"
#include "shell/macro_menu_bar.h"

namespace tarvo {

namespace {

// The edition's macro menu count, held to the range 0..3.
int edition_menus(const Program& p) { return std::clamp(p.MENU_STATE.macro, 0, MACRO_MENUS); }

}  // namespace

int LANG_NAME(Program& p, int slot, int menu) {
  MacroMenuRecord& r = p.MACRO_MENUS.at(menu, slot);
  const std::string_view w = r.text.view();
  const std::size_t first = w.find('%');
  // The earlier build knows no language variants: it shows the text as it stands.
  if (first == std::string_view::npos || p.earlier_build()) {
    r.shown = w.substr(0, 32);
    return 0;
  }
  const char letter = p.MESSAGE_TABLE.letter;
  // The variant follows "%" plus the language letter and runs to the next "%" or to the end. For
  // example, with "A%DB%EC" the letter E shows "C", D shows "B", and any other letter shows "A",
  // the text before the first "%".
  for (std::size_t k = 0; k + 1 < w.size(); ++k) {
    if (w[k] != '%' || w[k + 1] != letter) continue;
    const std::size_t end = w.find('%', k + 2);
    r.shown = w.substr(k + 2, (end == std::string_view::npos ? w.size() : end) - (k + 2)).substr(0, 32);
    return 0;
  }
  r.shown = w.substr(0, first).substr(0, 32);
  return 0;
}

int MAKRO_LIB(Program& p, std::string_view name, int mode, std::string_view file, int menu) {
  MacroMenuTable& t = p.MACRO_MENUS;
  if (mode < 0 || mode > 5) return 342;
  if (mode == 0) {
    if (menu == 4) {
      // Menu 4 only sets a blank menu header and leaves the table unchanged.
      MENUE_KOPF(p, p.MENU_STATE.standard + p.MENU_STATE.macro + 1, " ");
      return 0;
    }
    if (menu < 1 || menu > MACRO_MENUS) return 341;
    t.current_menu = menu;
    MacroMenuRecord& head = t.at(menu, 0);
    if (!name.empty()) {
      head.text = name;
      LANG_NAME(p, 0, menu);
    } else {
      head.text.clear();
      head.shown.clear();
    }
    // Defining a menu empties its entries: code 0 and slot 0 make the next append land in slot 1.
    MAKRO_MENUE(p, menu, 0, 0, 0);
    t.current_slot = 0;
    head.code = 0;
    return 0;
  }
  if (file.empty()) {
    // A state change of the first entry with this text.
    for (int j = 1; j <= edition_menus(p); ++j) {
      for (int i = 1; i <= t.at(j, 0).code; ++i) {
        if (!texts_equal(t.at(j, i).text.view(), name)) continue;
        t.at(j, i).code = mode;
        t.current_slot = i;
        MAKRO_MENUE(p, j, i, mode, i);
        return 0;
      }
    }
    return 0;
  }
  // An append before any menu was defined has no menu to go to.
  if (t.current_menu < 1 || t.current_menu > MACRO_MENUS) return 341;
  // Each append goes to the menu set by the last mode-0 call; a 21st entry is refused with 340.
  if (++t.current_slot > MACRO_MENU_ENTRIES) return 340;
  MacroMenuRecord& head = t.at(t.current_menu, 0);
  // The menu record's code counts its entries, and the searches and rebuilds stop at that count.
  head.code += 1;
  MacroMenuRecord& r = t.at(t.current_menu, t.current_slot);
  r.code = mode;
  if (!name.empty()) {
    r.text = name;
    LANG_NAME(p, t.current_slot, t.current_menu);
  } else {
    r.text.clear();
    r.shown.clear();
  }
  r.file = file;
  MAKRO_MENUE(p, t.current_menu, t.current_slot, mode, 0);
  return 0;
}

void MAKRO_LIB_UPDATE(Program& p) {
  MacroMenuTable& t = p.MACRO_MENUS;
  for (int j = 1; j <= edition_menus(p); ++j) {
    // The count is capped at 20 so that an oversized code cannot index past the slots.
    for (int i = 0; i <= std::min(t.at(j, 0).code, MACRO_MENU_ENTRIES); ++i) {
      LANG_NAME(p, i, j);
      MAKRO_MENUE(p, j, i, t.at(j, i).code, 0);
    }
  }
}

}  // namespace tarvo

// The records and constants that store/macro_menus.h works on, apart from its routines so that
// `Program` can hold them. The macro menus as data (command MAKRO): up to three menus of at most 20
// entries, each entry a text and the macro file it runs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int MACRO_MENUS = 3;          // nmakn
inline constexpr int MACRO_MENU_ENTRIES = 20;  // nmakl

// One record of the table: slot 0 the menu itself, slots 1..20 its entries.
struct MacroMenuRecord {
  std::int32_t code = 0;  // slot 0: entries in use; entries: the state mode 1..5
  FixedText<260> text;    // title or entry text as given, with its language variants
  FixedText<32> shown;    // the text as shown in the current language
  FixedText<260> file;    // the macro file an entry runs
};

struct MacroMenuTable {
  OneBased<std::array<MacroMenuRecord, MACRO_MENU_ENTRIES + 1>, MACRO_MENUS> record;  // [menu][slot]
  std::int32_t current_menu = 0;  // menu of the last mode-0 call; 0 none
  std::int32_t current_slot = 0;  // slot of the last entry appended or changed
  MacroMenuRecord& at(int menu, int slot) { return record[static_cast<std::size_t>(menu)][static_cast<std::size_t>(slot)]; }
};

}  // namespace tarvo

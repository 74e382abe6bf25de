// The macro menus as data (command MAKRO): up to three menus of at most 20 entries, each entry a
// text and the macro file it runs. Titles and texts may carry a variant per dialog language,
// marked "%D" or "%E"; the shell builds the menu bar from the table (MAKRO_MENUE).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"
#include "store/macro_menus_records.h"

namespace tarvo {

class Program;

// Result 0, or the message number of the failure (340, 341, 342).
int MAKRO_LIB(Program& p, std::string_view name, int mode, std::string_view file, int menu);
// The shown text of record (menu, slot) in the current language.
int LANG_NAME(Program& p, int slot, int menu);
// Builds every macro menu of the edition again in the current language.
void MAKRO_LIB_UPDATE(Program& p);

}  // namespace tarvo

// Stand-ins for the menu-bar operations of the macro menus until the shell's menus are built.
#include "shell/macro_menu_bar.h"

#include "interp/small_utilities.h"

namespace tarvo {

int MAKRO_MENUE(Program& p, int, int, int, int) {
  report_not_available(p, "MAKRO_MENUE");
  return 1;
}

void MENUE_KOPF(Program& p, int, std::string_view) { report_not_available(p, "MENUE_KOPF"); }

}  // namespace tarvo

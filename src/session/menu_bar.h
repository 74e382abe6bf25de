// The program's menu bar: the standard menus of the edition in the dialog language, the help
// menu, the device menu with its access-mode check marks, and the about text. SET_LANG rebuilds
// them through the language hooks that install_shell puts in place.
#pragma once

namespace tarvo {

class Program;

// Builds menus 1 to 4, the further menus of the edition, the placeholder menus and the help menu.
void STANDARD_MENUES(Program& p);
// The earlier build's menu bar, built once at start in the dialog language of that moment.
void EARLIER_MENUES(Program& p);
// The help menu at menu position `position`.
void HELP_MENU(Program& p, int position);
// The device menu at `menu` with its first access-mode item `first`; a menu of 0 or less only
// renews the check marks of the remembered menu.
void DSM_MENU(Program& p, int menu, int first);
// The frame's about text and its three status-line messages in the current language.
void HELP_ABOUT(Program& p);

// Installs the shell's services: the menu rebuild of the language selection, the macro slots of
// the macro menus and the help file of the command reader.
void install_shell(Program& p);

}  // namespace tarvo

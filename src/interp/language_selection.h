// SET_LANG: selects the dialog language, German ("D") or English ("E"), for every reader of texts
// and keywords: the numbered texts and the command table of that language become current, the
// command reader and the help file are re-armed, and when asked the menus and the about text are
// rebuilt in it.
#pragma once

#include <functional>
#include <string_view>

namespace tarvo {

class Program;

// Routines of the application shell and the macro library that the language selection calls to
// rebuild what the window frame keeps. An empty hook means the service is not there (yet): there is
// nothing of it to rebuild.
struct LanguageHooks {
  std::function<void(Program&)> INIT_MENU_TEXTE;   // splits the menu texts of text 355
  std::function<void(Program&)> STANDARD_MENUES;   // rebuilds the menu bar
  std::function<void(Program&)> MAKRO_LIB_UPDATE;  // re-enters the macro menus under their names
  std::function<void(Program&)> HELP_ABOUT;        // rebuilds the about text and the status messages
};

// Selects the language named by the first character of `letter` (folded to upper case). A letter
// that names no language, and a blank, keep the current one. With rebuild > 0 the menus, the macro
// menus and the about text are rebuilt. Returns the current letter, blank when no language has
// been selected at all (then nothing else happens).
char SET_LANG(Program& p, std::string_view letter, int rebuild);

}  // namespace tarvo

// The records and constants that interp/language_selection.h works on, apart from its routines so
// that `Program` can hold them. SET_LANG: selects the dialog language, German ("D") or English
// ("E"), for every reader of texts and keywords: the numbered texts and the command table of that
// language become current, the command reader and the help file are re-armed, and when asked the
// menus and the about text are rebuilt in it.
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

}  // namespace tarvo

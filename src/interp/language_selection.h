// SET_LANG: selects the dialog language, German ("D") or English ("E"), for every reader of texts
// and keywords: the numbered texts and the command table of that language become current, the
// command reader and the help file are re-armed, and when asked the menus and the about text are
// rebuilt in it.
#pragma once

#include <functional>
#include <string_view>

#include "interp/language_selection_records.h"

namespace tarvo {

class Program;

// Selects the language named by the first character of `letter` (folded to upper case). A letter
// that names no language, and a blank, keep the current one. With rebuild > 0 the menus, the macro
// menus and the about text are rebuilt. Returns the current letter, blank when no language has
// been selected at all (then nothing else happens).
char SET_LANG(Program& p, std::string_view letter, int rebuild);

}  // namespace tarvo

// The language selection: the table part is select_language; here the reader, the help file and
// the frame's menus and about text follow it.
#include "interp/language_selection.h"

#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/language.h"
#include "program/program.h"

namespace tarvo {

namespace {

void call(Program& p, const std::function<void(Program&)>& hook) {
  if (hook) hook(p);
}

}  // namespace

char SET_LANG(Program& p, std::string_view letter, int rebuild) {
  const char wanted = letter.empty() ? ' ' : letter.front();
  const char current = select_language(p, wanted);
  if (current == ' ') return ' ';
  // The command table of the language turns its prompt quotes into apostrophes when it becomes current.
  current_command_record(p);
  // The reader takes its per-language values afresh, and the help file of the language is looked for.
  reader_forget_language(p);
  // The earlier build has no menus to rebuild.
  if (rebuild > 0 && !p.earlier_build()) {
    const LanguageHooks& h = p.LANGUAGE_HOOKS;
    call(p, h.INIT_MENU_TEXTE);
    call(p, h.STANDARD_MENUES);
    call(p, h.MAKRO_LIB_UPDATE);
    call(p, h.HELP_ABOUT);
  }
  return current;
}

}  // namespace tarvo

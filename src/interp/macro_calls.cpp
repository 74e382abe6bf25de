// Macro calls: a statement item with "@" runs the named macro file as a new input level, asks for
// the file in the file dialog when no name follows, or sets the macro folder when the name ends in
// a folder separator. Each call that runs a file or sets the folder is reported in one line. A call
// past the nesting limit or past the calls of one command line ends every open macro file.
#include <string>

#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/reader_internal.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int PATH_LINE = 298;
constexpr int FILE_LINE = 299;
constexpr int CANNOT_OPEN = 300;
constexpr int TOO_DEEP = 2960;
constexpr int TOO_MANY = 2961;
constexpr int SPLIT_FOLDER = 2;

std::string trimmed(const FixedText<PATH_NAME_LENGTH>& text) { return std::string(used_part(text.view())); }

// The named folder becomes the macro folder and the folder of the optics macro files.
void set_macro_folder(Program& p) {
  std::string folder;
  int n = 0;
  INQ_FILE_GETDIR(p, folder, n);
  PathNames& names = p.PATH_NAMES;
  names.slot[PATH_MACRO_FOLDER] = folder;
  PF_PROT(p, PATH_LINE, "Makro", trimmed(names.slot[PATH_MACRO_FOLDER]), 1);
  names.slot[PATH_SAVOPT_FOLDER] = names.slot[PATH_MACRO_FOLDER];
  PF_PROT(p, PATH_LINE, "savopt", trimmed(names.slot[PATH_SAVOPT_FOLDER]), 1);
}

}  // namespace

void macro_call(Program& p) {
  ReaderState& s = p.READER_STATE;
  PathNames& names = p.PATH_NAMES;
  if (!names.slot[PATH_MACRO_FOLDER].is_blank()) {
    const std::string folder = trimmed(names.slot[PATH_MACRO_FOLDER]);
    INQ_FILE_SETDIR(p, folder, static_cast<int>(folder.size()));
  }

  // The name: the item from its second character (the "@" is blanked in the item text).
  const int length = line_in_use(p).item_length;
  const std::string name =
      length <= 1 ? std::string() : std::string(s.item.ITEM_FULL.view().substr(1, static_cast<std::size_t>(length - 1)));
  const bool from_dialog = used_part(name).empty();

  std::string completed;
  std::string dialog_folder;
  int split = 0;
  if (from_dialog) {
    std::string chosen;
    if (INQ_FILE(p, 1, "TARVO-Makro", trimmed(names.slot[PATH_MACRO_DIALOG]), "mak",
                 trimmed(names.slot[PATH_LAST_MACRO]), chosen) != 0) {
      return;  // cancelled: nothing runs, no folder is switched
    }
    split = INQ_FILE_SPLIT(p, chosen, completed);
    const int sep = LBS(chosen);
    dialog_folder = sep > 0 ? chosen.substr(0, static_cast<std::size_t>(sep)) : std::string();
  } else {
    std::string substituted;
    AMPER(p, name, substituted, "mak");
    split = INQ_FILE_SPLIT(p, substituted, completed);
    if (split == SPLIT_FOLDER) {
      set_macro_folder(p);
      return;
    }
  }
  if (split != 0 && split != 1) return;  // a name holding "]" runs nothing

  if (split == 0) {
    names.slot[PATH_LAST_MACRO] = completed;
  } else {
    const int sep = LBS(completed);
    names.slot[PATH_LAST_MACRO] = completed.substr(static_cast<std::size_t>(sep > 0 ? sep : 0));
  }
  PF_PROT(p, FILE_LINE, "Makro", trimmed(names.slot[PATH_LAST_MACRO]), 1);

  // A call past the nesting limit or past the calls one command line may start ends the whole
  // chain of macros at once: unwinding it level by level would let every level call again, and
  // a macro that calls itself on several lines would run for exponential time.
  if (s.level >= DEEPEST_LEVEL || s.macro_calls >= MACRO_CALLS_PER_LINE) {
    if (s.level >= DEEPEST_LEVEL)
      show_message(p, TOO_DEEP, {std::string_view(trimmed(names.slot[PATH_LAST_MACRO]))}, 1);
    else
      show_message(p, TOO_MANY, {MACRO_CALLS_PER_LINE}, 1);
    end_macro_chain(p);
    return;
  }
  ++s.macro_calls;
  const int level = s.level;
  HPTINFC_PUSH(p, completed);
  if (s.level != level && from_dialog) BOX_MAKRO(p, 1, dialog_folder);
  if (s.level == level) show_message(p, CANNOT_OPEN, {}, 1);
}

}  // namespace tarvo

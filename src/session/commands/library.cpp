// The commands of the system library: SAVE, SKIP, NJOB, SCRA, DIR and RIVAD work on the library of
// named systems; LESM and SAVM on stored quadrupole settings; PUTM .. GETA on the stores of
// matrices, ellipsoids and acceptances; FINI and /TRA end jobs; MAKRO fills the macro menus; ATYP
// and BTYP classify the beam at the end of the line.
#include <string>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/protocol_file.h"
#include "optics/imaging_evaluation.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "session/commands/compression_refusals.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"
#include "store/job_results.h"
#include "store/library_compress.h"
#include "store/library_file.h"
#include "store/library_listings.h"
#include "store/macro_menus.h"
#include "store/matrix_stores.h"
#include "store/quadrupole_settings.h"
#include "store/system_record.h"
#include "store/system_selection.h"

namespace tarvo::commands {

namespace {

// The text of argument 1 that SKIP presets: a tab and 15 blanks, which no typed name gives.
const FixedText<16> NO_NAME_MARKER{"\t"};

constexpr int TEXT_SYSTEM_SAVED = 2906;
constexpr int TEXT_LIBRARY_OF_ANOTHER_PROGRAM = 1050;

int whole(double value) { return typed_int_or(value, 0); }

std::string first_four(const FixedText<16>& text) { return std::string(text.view().substr(0, 4)); }

using StoreOperation = void (*)(Program&, int&, int&);

// The six number commands: the operation, the protocol record and the ending.
int number_command(Program& p, StoreOperation operation, bool element_change) {
  int n = whole(p.ARG_RECORD.ARG_VALUE[1]);
  int status = 0;
  operation(p, n, status);
  protocol_formatted(p, "('+',16X,I5)", {n});
  if (status == 1) return END_ASK_AGAIN(p);
  if (element_change && p.ELEMENT_AUX.DECODE_LINK[0] == -1) return END_RECALC(p);
  return END_COMMAND(p);
}

std::string slot_name(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_LIBRARY, name, unit);
  return name;
}

// One opening pass of RIVAD on the name of file slot 1. Returns true when a library is open.
bool open_library_pass(Program& p, std::string_view previous) {
  p.SYSTEM_LIBRARY_DIRECTORY.DIRECTORY_UNREAD = true;
  int records = 0;
  int status = 0;
  RAMDAT(p, 1, records, status);
  int unit = 0;
  if (status == 1) {
    show_message(p, 61, {}, 0);
    int result = 0;
    RAMCOM(p, 1, result);
    if (result == 0) {
      show_message(p, 62, {}, 0);
      return true;
    }
    show_message(p, 63, {}, 0);
    INIT_SETNAME(p, SLOT_LIBRARY, previous, unit);
    return false;
  }
  if (status == -1) {
    show_message(p, 64, {}, 0);
    INIT_SETNAME(p, SLOT_LIBRARY, previous, unit);
    return false;
  }
  p.PATH_NAMES.slot[PATH_LIBRARY_FILE] = library_file_name(p);
  report_library_name(p);
  return true;
}

}  // namespace

int SAVE(Program& p) {
  if (refused_when_parked(p)) return END_COMMAND(p);
  // A system without a name would be stored where no directory listing and no later start finds it.
  const FixedText<4>& name = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM;
  if (blank_system_name(name.view())) {
    show_message(p, 168, {std::string_view(shown_system_name(name.view()))}, 0);
    return END_COMMAND(p);
  }
  int status = 0;
  ORKOUT(p, status);
  if (status != 0) return END_LIBRARY_ERROR(p, status);
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  if (d.CURRENT_SLOT >= 1 && d.CURRENT_SLOT <= LIBRARY_SLOTS) d.SYSTEM_NAMES[static_cast<std::size_t>(d.CURRENT_SLOT)] = d.CURRENT_SYSTEM;
  d.STORED_NAME = d.CURRENT_SYSTEM;
  // The record is in the file; the directory and the index follow at once.
  if (store_directory(p, "SAVE") != 0) return END_COMMAND(p);
  std::string library;
  int unit = 0;
  INIT_GETNAME(p, SLOT_LIBRARY, library, unit);
  show_message(p, TEXT_SYSTEM_SAVED, {d.CURRENT_SYSTEM.view(), used_part(library)}, 0);
  return END_COMMAND(p);
}

int SKIP(Program& p) {
  p.RUN_FLAGS.STRUCTURE_UNCHANGED = false;
  UNDO_REDO(p);
  p.ARG_RECORD.ARG_TEXT[1] = NO_NAME_MARKER;
  p.ARG_RECORD.ARG_PRESET_COUNT = 1;
  return 105;
}

int NJOB(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  // Without a name the system in use keeps its name and only the title changes.
  if ((a.ARG_GIVEN_BITS & 1) == 0) a.ARG_TEXT[1] = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view();
  warn_cut_system_name(p, a.ARG_TEXT[1].view());
  a.LINE_PROMPT = "Text:";
  a.LINE_PROMPT_LEN = 5;
  a.LINE_MAX_LEN = 72;
  return 204;
}

int SCRA(Program& p) {
  warn_cut_system_name(p, p.ARG_RECORD.ARG_TEXT[1].view());
  // Another program writes this library: nothing is deleted from it here.
  if (library_used_elsewhere(p)) {
    show_message(p, TEXT_LIBRARY_OF_ANOTHER_PROGRAM, {}, 0);
    return END_ASK_AGAIN(p);
  }
  const std::string name = first_four(p.ARG_RECORD.ARG_TEXT[1]);
  const int status = SCRATCH(p, name);
  if (status == 0) {
    show_message(p, 155, {std::string_view(name)}, 0);
  } else {
    show_message(p, status, {std::string_view(name)}, 1);
  }
  return END_ASK_AGAIN(p);
}

int DIR(Program& p) {
  DIREX(p);
  return END_COMMAND(p);
}

int RIVAD(Program& p) {
  const std::string folder = p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].trimmed();
  INQ_FILE_SETDIR(p, folder, p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].is_blank() ? 0 : static_cast<int>(folder.size()));
  std::string new_name;
  const ArgRecord& a = p.ARG_RECORD;
  const std::string typed = std::string(a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::max(a.LONG_TEXT_LENGTH[1], 0))));
  const int r = INQ_FILE_SPLIT(p, typed, new_name);
  if (r == 2 || r == 3) return END_COMMAND(p);
  // The whole resolved name is kept, however long.
  std::string previous = slot_name(p);
  p.PATH_NAMES.slot[PATH_LIBRARY_FILE] = previous;
  const auto words = directory_words(p);
  int status = 0;
  RAMDAT_PUT(p, DIRECTORY_SET, words, DIRECTORY_WORDS, status);
  // A library that another program writes keeps that program's directory: nothing to report.
  if (status != 0 && library_state(p) != LIBRARY_CLOSED && !library_used_elsewhere(p))
    show_message(p, 160, {std::string_view("RIVAD"), status}, 0);
  int used = 0;
  int total = 0;
  RAMDAT(p, 0, used, total);
  const std::string shown(used_part(previous));
  show_message(p, 159, {std::string_view(shown), used, total}, 1);
  show_message(p, 306, {std::string_view(shown)}, 1);
  int unit = 0;
  INIT_SETNAME(p, SLOT_LIBRARY, new_name, unit);
  bool opened = false;
  for (int pass = 1; pass <= 2 && !opened; ++pass) opened = open_library_pass(p, previous);
  // A library that could not be opened is not searched for systems: the system in memory stays.
  if (!opened) return END_COMMAND(p);
  p.SESSION_LOOP_STATE.SELECT_RESULT = SMALTA(p, 0);
  return SYSTEM_SELECT_OUTCOME(p);
}

int LESM(Program& p) {
  tarvo::LESM(p, whole(p.ARG_RECORD.ARG_VALUE[1]));
  return END_COMMAND(p);
}

int SAVM(Program& p) {
  LESM_SAVM(p, whole(p.ARG_RECORD.ARG_VALUE[1]));
  return END_COMMAND(p);
}

int PUTM(Program& p) { return number_command(p, tarvo::PUTM, false); }
int PUTS(Program& p) { return number_command(p, PUTM_PUTS, false); }
int PUTA(Program& p) { return number_command(p, PUTM_PUTA, false); }
int GETM(Program& p) { return number_command(p, PUTM_GETM, true); }
int GETS(Program& p) { return number_command(p, PUTM_GETS, false); }
int GETA(Program& p) { return number_command(p, PUTM_GETA, false); }

int FINI(Program& p) { return ask_comment_line(p, 202); }

int TRA(Program& p) {
  RunFlags& f = p.RUN_FLAGS;
  const bool in_use = p.ELEMENT_AUX.DECODE_LINK[0] == -1;
  FINIOUT(p, 3, whole(p.ARG_RECORD.ARG_VALUE[1]), in_use && f.STRUCTURE_OUTPUT_PENDING);
  f.STRUCTURE_OUTPUT_PENDING = f.STRUCTURE_OUTPUT_PENDING && !in_use;
  // The point list goes with the matrix job under the same condition as with FINI.
  ResultBuffer& b = p.RESULT_BUFFER;
  if (p.CALC_CONTROL.COMPRESSION_STATE == 1 && b.tag() == "ISOH    ") FINIOUT(p, 4, b.word_int(3) + 5, true);
  FINIOUT(p, 0, 0, true);
  b.set_tag("        ");
  p.UNIT_TABLE.entry[UNIT_BATCH_PENDING] = 2;
  return END_COMMAND(p);
}

int ATYP(Program& p) {
  tarvo::ATYP(p);
  return END_COMMAND(p);
}

int BTYP(Program& p) {
  ATYP_PRINT(p);
  return END_COMMAND(p);
}

int MAKRO(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const auto text = [&](int k) {
    return a.LONG_TEXT_UNFOLDED[static_cast<std::size_t>(k)].view().substr(0, static_cast<std::size_t>(std::max(a.LONG_TEXT_LENGTH[static_cast<std::size_t>(k)], 0)));
  };
  double value = 0.0;
  FixedText<16> argument;
  char type = ' ';
  GETANW_ARG(p, 3, ' ', value, argument, type);
  const int menu = type == 'V' ? whole(value) : 0;
  const int result = MAKRO_LIB(p, text(1), whole(a.ARG_VALUE[2]), text(2), menu);
  if (result > 0) ERRMESS(p, result);
  return END_ASK_AGAIN(p);
}

}  // namespace tarvo::commands

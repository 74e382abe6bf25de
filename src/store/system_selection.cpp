// SMALTA, SMALTA_SKIP, NJOB and SCRATCH: the directory of the library, the current system and the
// dialogue that selects or makes one.
#include "store/system_selection.h"

#include <algorithm>
#include <string>
#include <vector>

#include "interp/command_reader.h"
#include "interp/file_names.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "interp/protocol_file.h"
#include "interp/status_step.h"
#include "interp/text_readers.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "store/example_systems.h"
#include "store/library_file.h"
#include "store/system_record.h"
#include "interp/language.h"

namespace tarvo {

namespace {

constexpr int SKIP_COMMAND = 53;
constexpr int TEXT_SYSTEM_DAMAGED = 1044;
constexpr int TEXT_NO_WHOLE_SYSTEM = 1051;
constexpr int TEXT_EXACT_DIPOLES_ON = 1053;
constexpr int TEXT_EXACT_DIPOLES_OFF = 1054;
constexpr int TEXT_NAME_CUT = 2904;

int slot_of(const SystemLibraryDirectory& d, const FixedText<4>& name) {
  for (int k = 1; k <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS); ++k) {
    if (d.SYSTEM_NAMES[static_cast<std::size_t>(k)].view() == name.view()) return k;
  }
  return 0;
}

FixedText<4> upper_name(std::string_view text) {
  FixedText<4> name(text.substr(0, std::min<std::size_t>(4, text.size())));
  KLGR(name, 4);
  return name;
}

int finish(Program& p, int outcome) {
  p.RUN_FLAGS.RUN_MODE_WORD = outcome;
  return SELECTION_FINISHED;
}

// A name that could lead a file-name substitution out of its folder is not taken, nor a blank one.
bool refused_name(Program& p, const FixedText<4>& name) {
  if (safe_system_name(name.view()) && !blank_system_name(name.view())) return false;
  show_message(p, 168, {std::string_view(shown_system_name(name.view()))}, 0);
  return true;
}

// D: after a successful load.
int after_load(Program& p, int slot) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  const FixedText<4> name = d.SYSTEM_NAMES[static_cast<std::size_t>(slot)];
  p.SYSTEM_TITLE.set_word(20, name.view());
  d.CURRENT_SYSTEM = name;
  RunFlags& f = p.RUN_FLAGS;
  f.emittance_switch = false;
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  f.single_particle = false;
  p.CALC_CONTROL.SPACE_CHARGE = p.BEAM_STATE.BEAM_CURRENT != 0.0;
  f.JOB_END_PLANE_FLAGS[0] = !p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[0];
  f.JOB_END_PLANE_FLAGS[1] = !p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED[1];
  // A system stored compressed: the elements behind its uncompressed part remember their type, so
  // that an expansion switches them on again.
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  p.COMPRESSION_STORE.valid = false;  // the store belonged to the system compressed before
  p.COMPRESSION_STORE.form_end_before = 0;
  if (c.COMPRESSION_STATE == 3 || c.COMPRESSION_STATE == 4) {
    // The parked line lay beyond the element count and was not stored: what came is the working list.
    show_message(p, 1202, {}, 0);
    c.COMPRESSION_STATE = 0;
  } else if (c.COMPRESSION_STATE != 0) {
    c.END_ELEMENT = std::clamp<int>(c.COMPRESSED_END, 1, std::max(t.count, 1));
    for (int i = std::max(c.COMPRESSED_END + 1, 1); i <= t.count; ++i) {
      p.ELEMENT_AUX.REMEMBERED_TYPE[static_cast<std::size_t>(i)] = std::abs(t.type(i));
    }
  }
  VARUS(p);
  EKEL_START(p);
  MATRIX(p);
  STATZ(p, 6);
  build_date_line(p);
  std::vector<fio::OutItem> items{p.SYSTEM_TITLE.word(20), p.SELECTION_STATE.DATE_LINE.view()};
  for (int w = 1; w <= 18; ++w) items.emplace_back(p.SYSTEM_TITLE.word(w));
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  int records = 0;
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, message_text(p, 68), items, &records, &p.units.format_cache());
  ZEISIG(p, 2, 0);
  if (protocol_open(p)) {
    protocol_record(p, "1");
    for (int k = 0; k < 4; ++k) protocol_record(p, "");
    protocol_record(p, std::string(10, ' ') + std::string(p.SYSTEM_TITLE.title.view().substr(0, 72)) + "    " +
                           std::string(p.SYSTEM_TITLE.word(20)) + " " +
                           std::string(p.SELECTION_STATE.DATE_LINE.view().substr(0, 42)));
  }
  return finish(p, 1);
}

// A system loaded with another dipole model than the one in force before says so: its results
// (chromaticities above all) depend on it.
int say_dipole_model(Program& p, bool exact_before, int outcome) {
  const bool exact = p.RUN_FLAGS.EXACT_DIPOLE;
  if (exact != exact_before)
    show_message(p, exact ? TEXT_EXACT_DIPOLES_ON : TEXT_EXACT_DIPOLES_OFF, {p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()}, 0);
  return outcome;
}

// G: no slot for a new system.
int directory_full(Program& p) {
  show_message(p, 66, {p.SYSTEM_LIBRARY_DIRECTORY.SLOT_COUNT}, 0);
  GETANW_SEEK(p, SKIP_COMMAND);
  if (p.SELECTION_STATE.ENTRY_TAG == "SMAL") {
    show_message(p, 67, {}, 1);
    return finish(p, 3);
  }
  return finish(p, 1);
}

// F1: asks whether the unlisted name is to become a new system.
int ask_about_name(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  show_message(p, 65, {std::string_view(shown_system_name(d.STORED_NAME.view()))}, 0);
  p.SELECTION_STATE.LAST_ASKED = d.STORED_NAME;
  ArgRecord& a = p.ARG_RECORD;
  a.command = SKIP_COMMAND;
  a.ARG_TEXT[1].clear();  // an empty answer keeps the name
  a.ARG_PRESET_COUNT = 1;
  return SELECTION_ASKS_NAME;
}

// F: the name is not listed, or its record failed to load.
int unlisted(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  SelectionState& s = p.SELECTION_STATE;
  if (!(s.LAST_ASKED == d.STORED_NAME)) return ask_about_name(p);
  // A blank name cannot become a system: the question comes again, for a name to be typed.
  if (refused_name(p, d.STORED_NAME)) return ask_about_name(p);
  // The question has been answered: a new system, in the first slot that is free or has the name.
  int slot = 0;
  for (int k = 1; k <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS) && slot == 0; ++k) {
    const FixedText<4>& n = d.SYSTEM_NAMES[static_cast<std::size_t>(k)];
    if (n == FREE_SLOT || n.view() == d.STORED_NAME.view()) slot = k;
  }
  if (slot == 0) return directory_full(p);
  if (!(d.SYSTEM_NAMES[static_cast<std::size_t>(slot)].view() == d.STORED_NAME.view())) {
    const int named = slot_of(d, d.STORED_NAME);
    if (named > slot) slot = named;
  }
  p.SYSTEM_TITLE.set_word(20, d.STORED_NAME.view());
  d.CURRENT_SYSTEM = d.STORED_NAME;
  d.CURRENT_SLOT = slot;
  if (!(d.SYSTEM_NAMES[static_cast<std::size_t>(slot)].view() == d.STORED_NAME.view())) {
    d.SYSTEM_NAMES[static_cast<std::size_t>(slot)] = d.STORED_NAME;
    store_directory(p, "SMALTA");
  }
  d.CURRENT_SET = system_set(slot);
  ArgRecord& a = p.ARG_RECORD;
  a.LINE_PROMPT = "TEXT:";
  a.LINE_PROMPT_LEN = 5;
  a.LINE_MAX_LEN = 72;
  return SELECTION_ASKS_TITLE;
}

// A library that this program cannot write and that holds no system it can load (a library
// damaged before it held its first system, or whose every system is damaged): the first example
// system, in memory only, as without a library, and what to do about the file. Asking for a new
// system there would take the next typed lines as its name and title, for a system that cannot
// be stored.
int without_whole_system(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  if (!library_used_elsewhere(p)) show_message(p, TEXT_NO_WHOLE_SYSTEM, {std::string_view(library_file_name(p))}, 0);
  ORKUSINIT(p, 2);
  d.STORED_NAME = d.CURRENT_SYSTEM;
  VARUS(p);
  MATRIX(p);
  STATZ(p, 6);
  return finish(p, 1);
}

bool starting_read_only(const Program& p) {
  return p.SELECTION_STATE.ENTRY_TAG == "SMAL" && library_state(p) != LIBRARY_WRITABLE;
}

// At the start in a library this program cannot write: the first listed system that loads.
int first_whole_system(Program& p, int tried) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  for (int k = 1; k <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS); ++k) {
    const FixedText<4> name = d.SYSTEM_NAMES[static_cast<std::size_t>(k)];
    if (k == tried || name == FREE_SLOT || name.is_blank()) continue;
    int status = 0;
    const bool exact_before = p.RUN_FLAGS.EXACT_DIPOLE;
    ORKIN(p, name.view(), status);
    if (status == 0) {
      d.STORED_NAME = name;
      d.JOB_NAME = name;
      d.CURRENT_SLOT = k;
      d.CURRENT_SET = system_set(k);
      return say_dipole_model(p, exact_before, after_load(p, k));
    }
    if (status == RECORD_DAMAGED) show_message(p, TEXT_SYSTEM_DAMAGED, {name.view()}, 0);
  }
  return without_whole_system(p);
}

// C: the selection of JOB_NAME.
int select_job(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  d.JOB_NAME = upper_name(d.JOB_NAME.view());
  d.STORED_NAME = d.JOB_NAME;
  const int k = slot_of(d, d.STORED_NAME);
  if (k > 0) {
    const int previous_set = d.CURRENT_SET;
    int status = 0;
    const bool exact_before = p.RUN_FLAGS.EXACT_DIPOLE;
    ORKIN(p, d.STORED_NAME.view(), status);
    if (status == 0) {
      d.CURRENT_SLOT = k;
      d.CURRENT_SET = system_set(k);
      return say_dipole_model(p, exact_before, after_load(p, k));
    }
    d.CURRENT_SET = previous_set;
    if (status == RECORD_DAMAGED) show_message(p, TEXT_SYSTEM_DAMAGED, {d.STORED_NAME.view()}, 0);
    if (starting_read_only(p)) return first_whole_system(p, k);
    return unlisted(p);
  }
  if (p.RUN_FLAGS.procedure_running) return finish(p, 1);
  if (starting_read_only(p)) return first_whole_system(p, 0);
  return unlisted(p);
}

// A: the start-up directory read.
int startup_selection(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  if (d.DIRECTORY_UNREAD) {
    d.DIRECTORY_UNREAD = false;
    int status = 0;
    ORKIN(p, "    ", status);
    if (status == LIB_MISSING && library_state(p) != LIBRARY_WRITABLE) {
      // No directory, and none can be written: nothing to select.
      p.SELECTION_STATE.LAST_ASKED.clear();
      GETANW_SEEK(p, SKIP_COMMAND);
      return without_whole_system(p);
    }
    if (status == LIB_MISSING) {
      ORKUSINIT(p, 1);
      d.STORED_NAME = d.CURRENT_SYSTEM;
    } else if (!(p.SETTINGS_VARIABLES.system == "    ")) {
      d.STORED_NAME = p.SETTINGS_VARIABLES.system;
    }
    d.SLOT_COUNT = LIBRARY_SLOTS;
    if (slot_of(d, d.STORED_NAME) > 0) {
      d.JOB_NAME = d.STORED_NAME;
    } else {
      for (int k = 1; k <= LIBRARY_SLOTS; ++k) {
        if (d.SYSTEM_NAMES[static_cast<std::size_t>(k)] == FREE_SLOT) continue;
        d.JOB_NAME = d.SYSTEM_NAMES[static_cast<std::size_t>(k)];
        d.STORED_NAME = d.JOB_NAME;
        break;
      }
    }
    p.SELECTION_STATE.LAST_ASKED.clear();
    GETANW_SEEK(p, SKIP_COMMAND);
  }
  return select_job(p);
}

// B: the end of a job.
int job_end(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_LIBRARY, name, unit);
  int records = 0;
  int total = 0;
  RAMDAT(p, 0, records, total);
  show_message(p, 159, {used_part(name), records, total}, 1);
  show_message(p, 114, {p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()}, 1);
  p.SELECTION_STATE.LAST_ASKED.clear();
  if (refused_name(p, upper_name(p.SYSTEM_LIBRARY_DIRECTORY.JOB_NAME.view()))) return finish(p, 1);
  return select_job(p);
}

// H: the answer to the name question.
int name_answer(Program& p) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  p.SELECTION_STATE.LAST_ASKED = d.STORED_NAME;
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT > 0 || a.EMPTY_ANSWER) {
    // A typed name is the name selected next; an empty answer keeps the name asked about, which
    // makes it a new system.
    if (a.ARG_GIVEN_COUNT > 0) warn_cut_system_name(p, a.ARG_TEXT[1].view());
    const FixedText<4> typed = upper_name(a.ARG_TEXT[1].view());
    if (!typed.is_blank() && !(typed.view() == d.STORED_NAME.view())) {
      if (refused_name(p, typed)) return finish(p, p.SELECTION_STATE.ENTRY_TAG == "SMAL" ? 3 : 1);
      d.JOB_NAME = typed;
    }
    return select_job(p);
  }
  if (p.SELECTION_STATE.ENTRY_TAG == "SMAL") {
    show_message(p, 67, {}, 1);
    return finish(p, 3);
  }
  return finish(p, 1);
}

// I: the title of a new system.
int new_title(Program& p) {
  p.SYSTEM_TITLE.title = p.INPUT_LINE.view().substr(0, 80);
  p.SYSTEM_TITLE.set_word(20, p.SYSTEM_LIBRARY_DIRECTORY.STORED_NAME.view());
  return finish(p, 2);
}

int run_selection(Program& p, int mode, bool skip) {
  if (mode == 1) return name_answer(p);
  if (mode == 2) return new_title(p);
  // The entry that starts a selection decides what an unanswered question means: the answers
  // come back through SMALTA_SKIP whichever entry asked.
  p.SELECTION_STATE.ENTRY_TAG = skip ? "SKIP" : "SMAL";
  return skip ? job_end(p) : startup_selection(p);
}

}  // namespace

std::string version_text(int V) {
  const auto two = [](int v, bool zero) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), zero ? '0' : ' ');
    return s.substr(s.size() - 2);
  };
  if (V < 10000) return two(V / 100, false) + "." + two(V % 100, true);
  return two(V / 10000 + 6, false) + "." + two((V % 10000) / 100, true) + "." + two(V % 100, true);
}

void build_date_line(Program& p) {
  SelectionState& s = p.SELECTION_STATE;
  const int V = p.CALC_CONTROL.DATA_VERSION;
  s.DATE_LINE.clear();
  s.VERSION_TEXT.clear();
  if (V < 510) return;
  const int D = static_cast<std::int16_t>(p.SYSTEM_LIBRARY_DIRECTORY.stored_header[11] & 0xFFFFu);
  const int d = D + 32000;
  const int day = (d - 1) % 31 + 1;
  const int m = (d - day) / 31;
  const int month = (m - 1) % 12 + 1;
  const int y = (m - month) / 12;
  const int year = y > 42 ? y + 1900 : y + 2000;
  const std::string text = version_text(V);
  s.VERSION_TEXT = text;
  fio::write_internal(fio::internal_file(s.DATE_LINE), message_text(p, 169), {day, month, year, std::string_view(text)},
                      nullptr, &p.units.format_cache());
  for (std::size_t i = 12; i < 20; ++i) {
    if (s.DATE_LINE[i] == ' ') s.DATE_LINE[i] = '0';
  }
}

int SMALTA(Program& p, int mode) { return run_selection(p, mode, false); }

int SMALTA_SKIP(Program& p, int mode) { return run_selection(p, mode, true); }

bool warn_cut_system_name(Program& p, std::string_view typed) {
  const std::string_view name = used_part(typed);
  if (name.size() <= 4) return false;
  const FixedText<4> taken = upper_name(name);
  show_message(p, TEXT_NAME_CUT, {name, taken.view()}, 0);
  return true;
}

int NJOB(Program& p, int mode) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  d.JOB_NAME = upper_name(p.ARG_RECORD.ARG_TEXT[1].view());
  if (!(d.JOB_NAME.view() == p.SYSTEM_TITLE.word(20))) {
    if (d.JOB_NAME == "LIST" || d.JOB_NAME == "STOP") return 2;
    if (refused_name(p, d.JOB_NAME)) return 2;
    int k = slot_of(d, d.JOB_NAME);
    if (k > 0) {
      show_message(p, 167, {d.JOB_NAME.view()}, 0);
      d.STORED_NAME = d.JOB_NAME;
    } else {
      for (int j = 1; j <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS) && k == 0; ++j) {
        if (d.SYSTEM_NAMES[static_cast<std::size_t>(j)] == FREE_SLOT) k = j;
      }
      if (k == 0) {
        show_message(p, 66, {d.SLOT_COUNT}, 0);
        return 1;
      }
    }
    p.SYSTEM_TITLE.set_word(20, d.JOB_NAME.view());
    d.CURRENT_SYSTEM = d.JOB_NAME;
    d.CURRENT_SLOT = k;
    d.CURRENT_SET = system_set(k);
  }
  STATZ(p, 0);
  p.SYSTEM_TITLE.title = p.INPUT_LINE.view().substr(0, 80);
  p.SYSTEM_TITLE.set_word(20, d.JOB_NAME.view());
  if (mode == 1) {
    fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
    std::vector<fio::OutItem> items{p.SYSTEM_TITLE.word(20), std::string_view(" ")};
    p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, message_text(p, 68), items, nullptr, &p.units.format_cache());
    ZEISIG(p, 1, 0);
  }
  return 1;
}

int SCRATCH(Program& p, std::string_view name) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  const FixedText<4> wanted = upper_name(name);
  if (wanted.view() == d.STORED_NAME.view()) return 151;
  const int k = slot_of(d, wanted);
  if (k == 0) return 151;
  d.SYSTEM_NAMES[static_cast<std::size_t>(k)] = FREE_SLOT;
  // The directory goes first: a system whose slot is free is never loaded, whatever its sets hold.
  store_directory(p, "SCRA");
  for (int set = system_set(k); set <= system_set(k) + 19; ++set) {
    int status = 0;
    RAMDAT_PUT(p, set, {}, 0, status);
  }
  flush_library(p, "SCRA");
  return 0;
}

}  // namespace tarvo

// The dispatcher's start-up: the first call of a run brings the program into its working state
// (defaults and banner, the per-command tables, an empty undo journal, the macro log, the file
// units and the protocol file, the system library) and selects the first system.
#include <string>

#include "interp/file_slots.h"
#include "interp/input_protocol.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/output_units.h"
#include "interp/path_names.h"
#include "interp/status_step.h"
#include "interp/version_banner.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "platform/fio/internal_file.h"
#include "plots/display_list.h"
#include "plots/plot_services.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatch_table.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"
#include "store/example_systems.h"
#include "store/library_compress.h"
#include "store/library_file.h"
#include "store/settings_file.h"
#include "store/system_selection.h"

namespace tarvo {

namespace {

constexpr int LONGEST_SHOWN_NAME = 65;

// " +++ Fehler", the status in three columns, " beim Öffnen von "log.mak"" (both languages).
void report_macro_log(Program& p, int status) {
  show_formatted(p, "(A,I3,A)", {std::string_view(" +++ Fehler"), status,
                                 std::string_view(" beim \xD6" "ffnen von \"log.mak\"")},
                 0);
}

// The macro log "log.mak" on unit 64: it is on once its first record (a blank) is written.
void open_macro_log(Program& p) {
  int unit = COMMAND_LOG_UNIT;
  const int opened = EPS_OPEN(p, unit, "log.mak");
  if (opened != 0) report_macro_log(p, opened);
  // Nothing is written to a unit that did not open.
  const int written = EPS_ISOPEN(p, unit) ? p.units.write_record(unit, " ") : opened;
  p.OUTPUT_PATH.IO_STATUS = written;
  if (written != 0) {
    if (opened == 0) report_macro_log(p, written);
    p.RUN_FLAGS.command_log_switch = 0;
    return;
  }
  p.RUN_FLAGS.command_log_switch = -1;
}

// The protocol file "prot" of file slot 9; its unit is no echo unit of the input protocol.
void open_protocol_file(Program& p) {
  int state = 0;
  INIT(p, 9, 2, state);
  if (state == 0) {
    p.RUN_FLAGS.protocol_switch = 0;
    show_message(p, 60, {}, 0);
    return;
  }
  p.RUN_FLAGS.protocol_switch = -1;
  LOGBUX(p, p.UNIT_TABLE[UNIT_PROTOCOL], 0, 133);
}

// No library file: the first example system, in memory only, becomes the current system.
int substitute_system(Program& p) {
  show_message(p, 64, {}, 0);
  int unit = 0;
  INIT_SETNAME(p, 1, " ", unit);
  ORKUSINIT(p, 2);
  p.SYSTEM_LIBRARY_DIRECTORY.STORED_NAME = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM;
  VARUS(p);
  MATRIX(p);
  STATZ(p, 6);
  return END_COMMAND(p);
}

}  // namespace

// The name of the opened library file, shortened at its front beyond 65 characters.
void report_library_name(Program& p) {
  const std::string name = library_file_name(p);
  const std::string used(used_part(name));
  const int length = name.find_first_not_of(' ') == std::string::npos ? 0 : static_cast<int>(used.size());
  const std::string shown =
      length <= LONGEST_SHOWN_NAME ? used.substr(0, static_cast<std::size_t>(length)) : "..." + used.substr(used.size() - 62);
  fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
  p.OUTPUT_PATH.IO_STATUS =
      fio::write_internal(line1, message_text(p, 305), {std::string_view(shown)}, nullptr, &p.units.format_cache());
  BSL2SL(p, 1);
  ZEISIG(p, 1, 1);
}

int start_up(Program& p) {
  install_dispatcher(p);
  // The display list's pages go to the page file while the program waits, not while it draws.
  p.frame.set_idle_work([&p] { write_stored_pages(p); });
  commands::install_report_writers(p);
  commands::install_operator_tools(p);
  INITB(p);
  STARTM(p);
  show_settings_notes(p);
  build_argument_tables(p);
  UNDO_REDO(p);
  open_macro_log(p);
  int state = 0;
  INIT(p, 0, 0, state);
  open_protocol_file(p);
  INIT(p, 18, 2, state);
  // The earlier build installs no default display code of the phase-space plots here.
  if (!p.earlier_build()) RPMOD(p, 0);

  int records = 0;
  RAMDAT(p, 1, records, state);
  if (state == 1) {
    show_message(p, 61, {}, 0);
    int result = 0;
    RAMCOM(p, 1, result);
    show_message(p, result == 0 ? 62 : 63, {}, 0);
  } else if (state == -1) {
    return substitute_system(p);
  } else {
    report_library_name(p);
  }
  p.SESSION_LOOP_STATE.SELECT_RESULT = SMALTA(p, 0);
  return SYSTEM_SELECT_OUTCOME(p);
}

}  // namespace tarvo

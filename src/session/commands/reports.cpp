// The commands of the report, table and CAD writers: SAVOPT writes the optics macro file, REFP one
// request of the reference-point table, REPORT opens the dialogue of the report sheet, UTIL a macro
// fragment into the protocol file.
#include <algorithm>
#include <string>

#include "interp/file_slots.h"
#include "interp/path_names.h"
#include "program/program.h"
#include "reports/iges_export.h"
#include "reports/magnet_table.h"
#include "diagnostics/optics_file.h"
#include "reports/reference_points.h"
#include "reports/utility_macros.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"

namespace tarvo::commands {

namespace {

// The file name typed as item 1 (case kept), else `fallback`.
std::string typed_file_name(Program& p, std::string_view fallback) {
  const ArgRecord& a = p.ARG_RECORD;
  if (!typed(p, 1) || !statement_item(p, 1).is_name()) return std::string(fallback);
  return std::string(a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::clamp(a.LONG_TEXT_LENGTH[1], 0, 256))));
}

}  // namespace

int SAVOPT(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const std::string file = typed_file_name(p, p.PATH_NAMES.slot[PATH_LAST_OPTICS_FILE].view().substr(0, 256));
  tarvo::SAVOPT(p, file, table_position(a.ARG_VALUE[2]), table_position(a.ARG_VALUE[3]), whole(a.ARG_VALUE[4]));
  return END_COMMAND(p);
}

// REFP writes on the general output unit (file slot 11, opened when closed); the reader then takes
// further argument sets of the command.
int REFP(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  int state = 0;
  INIT_ISOPEN(p, SLOT_OUTPUT_FILE, state);
  if (state <= 0) INIT(p, SLOT_OUTPUT_FILE, 0, state);
  const std::string_view comment =
      a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::clamp(a.LONG_TEXT_LENGTH[1], 0, 256)));
  tarvo::REFP(p, p.UNIT_TABLE[UNIT_OUTPUT_FILE], whole(a.ARG_VALUE[1]), table_position(a.ARG_VALUE[2]),
              a.ARG_TEXT[3].view(), comment);
  return END_ASK_AGAIN(p);
}

// REPORT opens the line dialogue of the report sheet: each following line goes to the report
// (continuation state 206) until it ends the dialogue.
int REPORT(Program& p) { return ask_command_line(p, 206); }

void install_report_writers(Program& p) {
  p.EXPORT_STATE.writers.MAGTAB = [](Program& q, int unit, int unit2, int mode) { MAGTAB(q, unit, unit2, mode); };
  p.EXPORT_STATE.writers.IGES = [](Program& q, int unit, int ps_unit, int tab_unit, int csv_unit, int mode) {
    IGES(q, unit, ps_unit, tab_unit, csv_unit, mode);
  };
  p.EXPORT_STATE.writers.IGES_REFP = [](Program& q, int unit, int mode, std::string_view csv_name) {
    IGES_REFP(q, unit, mode, csv_name);
  };
}

int UTIL(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  tarvo::UTIL(p, whole(a.ARG_VALUE[1]), whole(a.ARG_VALUE[2]));
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

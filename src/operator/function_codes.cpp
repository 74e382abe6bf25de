// JOR_FCODE, MR_Y and JOR_FCODE_KNOPF: the one road from the dialogs into the panel.
#include "operator/function_codes.h"

#include "interp/file_dialogs.h"
#include "operator/orbit_panel.h"
#include "platform/fio/internal_file.h"
#include "plots/envelope_window.h"
#include "program/program.h"

namespace tarvo {

void panel_trace(Program& p, std::string_view record) {
  // The unit is opened at the first record only. The Replace status makes the first trace of a run
  // replace an existing file, and an empty program folder puts the file in the working directory.
  if (!p.units.inquire(PANEL_TRACE_UNIT).opened) {
    fio::OpenOptions o;
    o.file = p.program_folder.empty() ? "fort.99" : program_folder_with_separator(p) + "fort.99";
    o.status = fio::FileStatus::Replace;
    p.units.open(PANEL_TRACE_UNIT, o);
  }
  p.units.write_record(PANEL_TRACE_UNIT, record);  // its status is not examined
}

int JOR_FCODE(Program& p, int /*kid*/, int code, int /*keep*/, int arg) {
  // Codes outside 1..5 return 0 and leave PANEL_ARG as it was; kid and keep are not read. Code 3
  // sets diagram kind 1 before CURS runs over elements 1 to count.
  if (code < 1 || code > 5) return 0;
  FunctionCodeState& f = p.OPERATOR_STATE.orbit.fcode;
  f.PANEL_ARG = arg;
  if (code == 2) f.PANEL_RESULT = MR_X(p, f.PANEL_ARG);
  if (code == 3) {
    p.CALC_CONTROL.DIAGRAM_KIND = 1;
    f.PANEL_RESULT = CURS(p, 0, 1, p.ELEMENT_TABLE.count, 1);
  }
  return code;
}

int MR_Y(Program& p, int kid, int jd, std::string& label, std::string& value, int n1, int n2) {
  const int result = MR_X_FELD(p, jd, label, value, n1, n2);
  std::string record =
      fio::format_record("(A,I4,A,I4)", {std::string_view(" mr_y       KID="), kid, std::string_view(" JD="), jd});
  // Both texts are appended only when both lengths are positive, cut to n1 and n2 characters. The
  // exchange runs first, so the trace shows the texts after it.
  if (n1 > 0 && n2 > 0) {
    record += " \"" + label.substr(0, static_cast<std::size_t>(n1)) + "\" \"" +
              value.substr(0, static_cast<std::size_t>(n2)) + " \"";
  }
  panel_trace(p, record);
  return result;
}

int JOR_FCODE_KNOPF(Program& p, int /*kid*/, int k) { return MR_X_KNOPF(p, k); }

}  // namespace tarvo

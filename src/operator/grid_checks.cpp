// The grid check table and the test read-out.
#include "operator/grid_checks.h"

#include <string>

#include "interp/file_slots_records.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "online/device_library.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The grids of the one-grid straightening without the nine of the T lines, in compare order.
constexpr const char* CHECKED_GRIDS[24] = {
    "L2DG1",  "R2DG1",  "N1DG1",  "N1DG2",  "I1DG3",  "M1DG1",  "M1DG4",  "M1DG5",
    "INJPG",  "H1DG1G", "H1DG2G", "H2DG2G", "B1DG1G", "B1DG2G", "B1DG3G", "B2DG1G",
    "B2DG2G", "B2DG3G", "H3DG3G", "B4DG2G", "B3DG2G", "B3DG3G", "G3DG3G", "G3DG5G",
};

}  // namespace

// Markers share their index with CHECKED_GRIDS, and the name is compared on its first 8
// characters. A repeated call for a marked grid returns −1 and leaves the marker set until flag 0
// clears all markers.
int CHECKPG_BUTT(Program& p, std::string_view name, int flag) {
  auto& marks = p.OPERATOR_STATE.PG_BUTTON_MARKS;
  if (flag == 0) {
    marks.fill(0);
    return 0;
  }
  const FixedText<8> asked(name.substr(0, 8));
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (!(asked == FixedText<8>(CHECKED_GRIDS[k]))) continue;
    if (marks[k] == 1) return -1;
    marks[k] = 1;
    return 1;
  }
  return 0;
}

void M_TESTAUSGABE(Program& p) {
  OperatorState& o = p.OPERATOR_STATE;
  trace_list(p, {std::string_view(" Welcher DVM-Parameter? ")});
  // The whole 14-character buffer becomes the parameter text and is trimmed only for the read. The
  // previous test value is passed as the last argument.
  char typed[14];
  HPTINF(p, 0, 0, typed, sizeof typed);
  o.test_parameter = std::string_view(typed, sizeof typed);
  o.test_value = FGETFLOATVALUE(p, o.test_parameter.trimmed(), 0, o.test_value);
  show_formatted(p, "(A,1X,A,1X,F10.6)", {std::string_view(" Ausgelesen"), o.test_parameter.view(), o.test_value}, 2);
  // This read overwrites test_value, so after the call it holds the E_SOURCE value and no longer
  // the typed parameter's value.
  o.test_value = FGETFLOATVALUE(p, "E_SOURCE", 0, o.test_value);
  trace_list(p, {std::string_view("Eingelesen wurde E_SOURCE="), o.test_value});
}

}  // namespace tarvo

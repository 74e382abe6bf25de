// The straightening at one profile grid and its per-grid actions.
#include "operator/one_grid_straightening.h"

#include <array>
#include <cmath>
#include <utility>

#include "diagnostics/monitor_readings.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "operator/device_menu.h"
#include "operator/expert_console.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// The order fixes the per-grid action table: horizontal action K is entry K and vertical action K
// is entry 33 + K.
constexpr std::array<std::string_view, 33> GRIDS = {
    "L2DG1",  "R2DG1",  "N1DG1",  "N1DG2",  "I1DG3",  "M1DG1",  "M1DG4",  "M1DG5",  "INJPG",  "H1DG1G", "H1DG2G",
    "H2DG2G", "B1DG1G", "B1DG2G", "B1DG3G", "B2DG1G", "B2DG2G", "B2DG3G", "T1DG1G", "T1DG2G", "T1DG3G", "T2DG1G",
    "T2DG2G", "T2DG3G", "T1DF1",  "T2DF1",  "T4DF1",  "H3DG3G", "B4DG2G", "B3DG2G", "B3DG3G", "G3DG3G", "G3DG5G"};

constexpr int VERTICAL_MONITOR = 30;

// What differs by plane.
struct Plane {
  int code;                    // plane code of the reading and the fit: 1 or 3
  char letter;                 // x or y
  int first_grid, second_grid; // device slots searched
  int steerer;                 // device slot of the steerer named in the report
  bool vertical;
};
constexpr Plane HORIZONTAL{1, 'x', MBA_H_GRID_1, MBA_H_GRID_2, MBA_H_STEERER_1, false};
constexpr Plane VERTICAL{3, 'y', MBA_V_GRID_1, MBA_V_GRID_2, MBA_V_STEERER_1, true};

void report(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  show_formatted(p, format, items, 2);
}

// The vertical monitor belonging to grid element e; stays within the line.
int vertical_monitor(const Program& p, int e) {
  // c is derived from the element before the grid. The element after c is preferred when it has
  // type 30; otherwise the first type-30 element in c − 3..c + 3, lowest first, is taken;
  // otherwise c + 1 cut to count. Example: c = 10, with no type 30 at 11 but at 8 and 12, gives 8.
  const ElementTable& t = p.ELEMENT_TABLE;
  const int u = e - 1;
  const int c = (u >= 1 ? ELPART(p, u, -2, 2) : 0) + 1;
  auto in_line = [&](int k) { return k >= 1 && k <= t.count; };
  if (in_line(c + 1) && t.type(c + 1) == VERTICAL_MONITOR) return c + 1;
  for (int k = c - 3; k <= c + 3; ++k)
    if (in_line(k) && t.type(k) == VERTICAL_MONITOR) return k;
  return std::min(c + 1, t.count);
}

// The last device line of the loaded section whose grid slot `slot` names the grid; 0 none.
int find_line(const Program& p, std::string_view name, int slot) {
  const CenteringData& c = p.CENTERING_DATA;
  const FixedText<16> wanted(name);
  const std::string_view code(p.OPERATOR_STATE.SECTION_CODE.data(), 4);
  // The search runs from the last row down, so the last matching row wins. Rows of kind 9 or more,
  // which the online correction uses, are skipped. The section is compared on the first 4
  // characters of SECTION_CODE.
  for (int n = std::min(c.MBA_COUNT, MBA_ROWS); n >= 1; --n) {
    const auto r = static_cast<std::size_t>(n);
    if (c.MBA_KIND[r] < 9 && c.MBA_DEVICE[r][static_cast<std::size_t>(slot)].view() == wanted.view() &&
        c.MBA_SECTION[r].view() == code)
      return n;
  }
  return 0;
}

void straighten(Program& p, std::string_view name, const Plane& plane) {
  ElementTable& t = p.ELEMENT_TABLE;
  CenteringData& c = p.CENTERING_DATA;
  const int e = LABCON(p, name, 1) + 1;
  const int monitor = plane.vertical ? vertical_monitor(p, e) : e;
  // A line found through its second grid column works with that column (grid, target, reading).
  int slot = plane.first_grid;
  int n = find_line(p, name, slot);
  if (n == 0) {
    slot = plane.second_grid;
    n = find_line(p, name, slot);
  }
  if (n == 0) {
    if (plane.vertical)
      report(p, "(A)", {" PG ist nicht in aktueller Beamline vorhanden."});
    else
      console_line(p, " PG ist nicht in aktueller Beamline vorhanden.");
    return;
  }
  const auto r = static_cast<std::size_t>(n);
  // Column 1 (x) or 2 (y) serves a line found through the first grid slot, column 3 (x) or 4 (y)
  // one found through the second. A vertical line found through its second grid therefore uses
  // column 4 for target and reading.
  const int column = slot == plane.first_grid ? plane.code == 1 ? 1 : 2 : plane.code == 1 ? 3 : 4;
  const std::string_view grid = c.MBA_DEVICE[r][static_cast<std::size_t>(slot)].view();
  const double target = c.MBA_TARGET[r][static_cast<std::size_t>(column)];
  const std::string letter(1, plane.letter);
  report(p, plane.vertical ? "(A,I2,A)" : "(A,I5,A)", {" Es soll Einheit ", n, " verwendet werden."});
  report(p, "(A)", {" Es wird ein " + letter + "-PG und ein " + letter + "-Steerer eingesetzt: "});
  report(p, "(1X,A,2X,A)", {grid, c.MBA_DEVICE[r][static_cast<std::size_t>(plane.steerer)].view()});
  report(p, "(A,5X,F7.3)", {" Sollposition an " + letter + "-PG: ", target});
  const double m = t.param(monitor, 7);
  // The reading is recorded in the row before the plausibility check, so a rejected reading above
  // 200 in size is stored too.
  c.MBA_MEASURED[r][static_cast<std::size_t>(column)] = m;
  if (std::fabs(m) > 200.0) {
    report(p, "(A)", {" Unsinnige Breiten eingelesen, Ausstieg..."});
    return;
  }
  report(p, plane.vertical ? "(A,2X,F7.3)" : "(A,F7.3)", {" Istposition an " + letter + "-PG:  ", m});
  const int spos = SUFKOP(p, monitor, m, target, true);
  // SUFKOP must answer with the plane code, 1 for x or 3 for y.
  if (spos != plane.code) {
    // A refused reading runs no fit: the fit would work on readings of an earlier call.
    report(p, plane.vertical ? "(A,2X,I2)" : "(A,I2)", {" Return von SPOS: ", spos});
    return;
  }
  const int kpos = SUFKAT(p, 2, 0, 0);
  // 272 passes without a line, and for y so does 3. The fit counts as a success when KPOS equals
  // the plane code or 272, so a horizontal 1 is printed and the run still goes on.
  if (kpos != 272 && !(plane.vertical && kpos == 3))
    report(p, plane.vertical ? "(A,2X,I2)" : "(A,I2)", {" Return von KPOS: ", kpos});
  if (kpos != plane.code && kpos != 272) return;
  report(p, "(A,2X,A)", {" Erfolgreich geradegelegt bei " + letter + "-PG: ", grid});
  VARUS(p);
  UPDATE(p, 0);
  M_SETVALUE(p);
}

std::string padded(std::string_view name) {
  std::string s(name);
  s.resize(8, ' ');
  return s;
}

// One instantiation per grid and plane turns each action into a plain function pointer that holds
// no state.
template <std::size_t K, bool VERTICAL_PLANE>
void per_grid(Program& p, int& flag) {
  if constexpr (VERTICAL_PLANE)
    M_VERTPG_GERADE(p, padded(GRIDS[K]));
  else
    M_HORPG_GERADE(p, padded(GRIDS[K]));
  flag = 0;
}

template <std::size_t... K>
std::vector<OneGridEntry> make_table(std::index_sequence<K...>) {
  // The first fold adds all 33 horizontal entries and the second all 33 vertical ones, from
  // "M_HORPG_GERADE_L2DG1SPEZ" first to "M_VERTPG_GERADE_G3DG5GSPEZ" last.
  std::vector<OneGridEntry> table;
  (table.push_back({"M_HORPG_GERADE_" + std::string(GRIDS[K]) + "SPEZ", &per_grid<K, false>}), ...);
  (table.push_back({"M_VERTPG_GERADE_" + std::string(GRIDS[K]) + "SPEZ", &per_grid<K, true>}), ...);
  return table;
}

}  // namespace

void M_HORPG_GERADE(Program& p, std::string_view name) { straighten(p, name, HORIZONTAL); }
void M_VERTPG_GERADE(Program& p, std::string_view name) { straighten(p, name, VERTICAL); }

const std::vector<OneGridEntry>& one_grid_actions() {
  // The table is built once at the first call and shared by every later caller.
  static const std::vector<OneGridEntry> table = make_table(std::make_index_sequence<GRIDS.size()>{});
  return table;
}

}  // namespace tarvo

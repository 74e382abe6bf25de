// PAKZ and PELZAK over ACCEPTANCE_DATA and the acceptance ellipse of PLOT_RANGE_SET.
#include "plots/acceptance_plots.h"

#include <cstdlib>
#include <string>

#include "interp/file_slots.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/phase_frame.h"
#include "plots/phase_strokes.h"
#include "program/program.h"

namespace tarvo {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

bool node_valid(int n) { return n >= 1 && n <= NODE_POOL; }

// The culprit line of a corner, only while the protocol file is open.
void culprit_line(Program& p, int element) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (!p.units.inquire(unit).opened) return;
  if (element > p.ELEMENT_TABLE.count) return;
  p.units.write(unit, "(2A)", {std::string_view(" T\xE4ter: "), std::string_view(p.ELEMENT_TABLE.label(element).view())});
}

// The polygon of plane pl drawn in window n from the columns ca, cb, shifted by (x0, y0).
void polygon(Program& p, int pl, int ca, int cb, float x0, float y0) {
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  int node = a.FIRST_NODE[at(pl)];
  int pen = 3;
  for (int k = 0; k <= a.VERTEX_COUNT[at(pl)]; ++k) {
    if (!node_valid(node)) break;  // a broken chain ends the polygon
    if (a.NODE_ELEMENT[at(node)] > 0) culprit_line(p, a.NODE_ELEMENT[at(node)]);
    const std::array<double, 4>& v = a.NODE_COORDS[at(node)];
    SPLOT(p, x0 + static_cast<float>(v[at(ca - 1)]), y0 + static_cast<float>(v[at(cb - 1)]), pen);
    pen = 2;
    node = a.NODE_NEXT[at(node)];
  }
}

}  // namespace

void PAKZ(Program& p, std::string_view title) {
  if (p.RUN_FLAGS.REPORT_WORD == 0) PELL_BOX(p, title.substr(0, std::min<std::size_t>(title.size(), 28)), 2);
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  const PhaseWindowState& s = p.PHASE_WINDOW;
  const AcceptanceData& acc = p.ACCEPTANCE_DATA;
  SPLOT_ATTR(p, s.phase_attribute);
  for (int k = 1; k <= d.window_count && k <= 6; ++k) {
    const int n = k + 2;
    const int pl = std::abs(s.window_plane[at(n)]);
    if (pl != 1 && pl != 2) continue;
    const int kind = acc.FIGURE_KIND[at(pl)];
    // A measured figure (1) is shown at the start of the line only, an acceptance everywhere.
    const bool acceptance = kind == 0 || kind == 2;
    const bool negative = s.window_negative[at(n)];
    if (!((negative && kind != 22) || (!negative && acceptance))) continue;
    SPLOT_SEGMENT(p);
    phase_comment(p, "% ----- Akzeptanzpolygon --------------------------------------");
    const int a = std::abs(d.window_coord[at(n)][0]), b = std::abs(d.window_coord[at(n)][1]);
    if (a == 0 || b == 0) continue;
    SPLOT_SELECT(p, n, 1);
    const std::array<double, 6>& ray = negative ? p.BEAM_STATE.start_trajectory : p.BEAM_STATE.running_trajectory;
    const int shift = negative ? 1 : 3;
    polygon(p, pl, (a - 1) % 2 + shift, (b - 1) % 2 + shift, static_cast<float>(ray[at(a - 1)]),
            static_cast<float>(ray[at(b - 1)]));
  }
  SPLOT_FILL(p, 1);
  PLOTS_FOCUS_TEXT(p, 1);
}

void PELZAK(Program& p, std::string_view title) {
  PELL_BOX(p, title, 3);
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  const PhaseWindowState& s = p.PHASE_WINDOW;
  const PlotRangeSet& r = p.PLOT_RANGE_SET;
  bool first = true;
  for (int k = 1; k <= d.window_count && k <= 6; ++k) {
    const int n = k + 2;
    const int a = d.window_coord[at(n)][0];
    if (a < 1 || a > 6) continue;
    const int q = 2 * ((a + 1) / 2) - 1;
    // The plane flags are tested directly; the combined flag stays as the acceptance commands set it.
    const bool defined = !r.TARGET_POINT_DEFINED && ((q == 1 && r.ACCEPTANCE_DEFINED[0]) || (q == 3 && r.ACCEPTANCE_DEFINED[1]));
    if (!defined || s.window_plane[at(n)] < 1) continue;
    if (first) SPLOT_SEGMENT(p);
    first = false;
    SPLOT_SELECT(p, n, 1);
    phase_comment(p, "% ----- Akzeptanzellipse --------------------------------------");
    const int i0 = q == 1 ? 0 : 3;
    const double s11 = r.ACCEPTANCE_VALUES[at(i0)], s12 = r.ACCEPTANCE_VALUES[at(i0 + 1)],
                 eps = r.ACCEPTANCE_VALUES[at(i0 + 2)];
    if (s11 == 0.0) continue;  // no ellipse without a width
    const double s22 = (s12 * s12 + 1e-6 * eps * eps) / s11;
    if (a == q)
      ELPLOT(p, 0.0, 0.0, s12, s11, s22, -120);
    else
      ELPLOT(p, 0.0, 0.0, s12, s22, s11, -120);
  }
  SPLOT_FILL(p, 1);
  PLOTS_FOCUS_TEXT(p, 1);
}

}  // namespace tarvo

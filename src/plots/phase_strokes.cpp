// ELPLOT, EINPLOT, ELL_STRICH, FGENPLOT and JUPELL: strokes of the phase-space window through SPLOT.
#include "plots/phase_strokes.h"

#include <cmath>
#include <cstdlib>

#include "optics/generator_values.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

void ELPLOT(Program& p, double x0, double y0, double s12, double s11, double s22, int n) {
  if (n == 0 || !(s11 > 0.0)) return;
  // The image of the unit circle under the Cholesky factor of the moment matrix, in single precision.
  const auto a = static_cast<float>(s12 / s11);
  const auto e = static_cast<float>(std::sqrt(std::abs(s11 * s22 - s12 * s12)));
  const auto r = static_cast<float>(std::sqrt(s11));
  const float b = e / r;
  const auto fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  SPLOT(p, fx0 + r, fy0 + r * a, 3);
  const int steps = std::abs(n);
  const float step = 6.2831855f / static_cast<float>(steps);
  float angle = 0.0f;
  for (int k = 1; k <= steps; ++k) {
    angle += step;
    const float u = r * std::cos(angle);
    const int pen = n > 0 || k % 2 == 0 ? 2 : 3;  // dashed: every second segment is drawn
    SPLOT(p, fx0 + u, fy0 + u * a + b * std::sin(angle), pen);
  }
}

void EINPLOT(Program& p, double x0, double y0, double dx, double dy, int /*unused*/) {
  SPLOT(p, static_cast<float>(x0 + dx), static_cast<float>(y0 + dy), 1);
}

void ELL_STRICH(Program& p, int window, int axis, float value) {
  if (window < 1 || window > 4) return;
  SPLOT_SELECT(p, window + 2, 1);
  SPLOT_ATTR(p, 0);
  constexpr float FAR = 1e10f;
  if (axis == 1) {
    SPLOT(p, value, -FAR, 3);
    SPLOT(p, value, FAR, 2);
  } else if (axis == 2) {
    SPLOT(p, -FAR, value, 3);
    SPLOT(p, FAR, value, 2);
  }
  SPLOT_FILL(p, 1);
}

void FGENPLOT(Program& p, int mode, double t1, double t2) {
  if (mode != 1) return;  // the curve is the only mode
  if (p.FGEN_TABLE.FGEN_CURSOR[1] == 0) return;
  const double dt = (t2 - t1) / 200.0;
  double t = t1;
  SPLOT(p, static_cast<float>(1000.0 * t), static_cast<float>(TFUN(p, 1, t)), 3);
  for (int k = 1; k <= 200; ++k) {
    t += dt;
    SPLOT(p, static_cast<float>(1000.0 * t), static_cast<float>(TFUN(p, 1, t)), 2);
  }
}

void JUPELL(Program& p, int ia, int ib) {
  PhaseWindowState& s = p.PHASE_WINDOW;
  if (ia < 1 || ia > 4 || ib < 1 || ib > 4) return;
  const int mask = ib / 2;
  int pen = 3;
  int node = 0;
  // The corner-point list of the alignment polygon (written by JUPOL); a chain that runs into a
  // loop stops after the 136 nodes of the list.
  const auto& corners = p.CORRECTION_DATA.CORNER_RECORDS;
  for (int guard = 0; guard <= CORNER_LAST; ++guard) {
    node = corners[static_cast<std::size_t>(node)].NEXT;
    if (node <= 0 || node > CORNER_LAST) break;
    const CornerRecord& c = corners[static_cast<std::size_t>(node)];
    if ((c.PLANE & mask) == 0) continue;
    const auto x = static_cast<float>(c.KICK[static_cast<std::size_t>(ia - 1)]);
    const auto y = static_cast<float>(c.KICK[static_cast<std::size_t>(ib - 1)]);
    if (pen == 3) s.steerer_first_point = {x, y};
    SPLOT(p, x, y, pen);
    pen = 2;
  }
  SPLOT(p, s.steerer_first_point[0], s.steerer_first_point[1], pen);
  SPLOT_FILL(p, 1);
}

}  // namespace tarvo

// EMMY_RESET, EMMY, EMMY_G and EMMY_POLYGON over ACCEPTANCE_DATA (see emittance_figure.h). Node
// components 1, 2 hold a vertex at the line entrance, 3, 4 at the monitor of the last cut. Every
// cut starts from the entrance polygon, so cuts at several monitors combine in any order.
#include "diagnostics/emittance_figure.h"

#include <array>
#include <vector>

#include "diagnostics/engine_runs.h"
#include "diagnostics/polygon_store.h"
#include "model/element_queries.h"
#include "optics/ellipse_helpers.h"
#include "program/program.h"

namespace tarvo {


int EMMY_RESET(Program& p) {
  reset_polygons(p.ACCEPTANCE_DATA, 1, true);
  return 0;
}

int EMMY(Program& p, int element, double lower, double upper) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // Element 1 is never taken as a monitor, and the limits must satisfy lower < upper, so equal
  // limits or a NaN are refused.
  if (!(lower < upper) || element < 2 || element > t.count) return 278;
  // Monitor types 29 and 30 give planes 1 and 2; i and j then pick rows and columns 1, 2 or 3, 4
  // of the matrix (for type 30, i = 3 and j = 4).
  const int plane = t.type(element) - 28;
  if (plane != 1 && plane != 2) return 279;
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  const Transfer run = run_from_start(p, element, 0);
  const int i = 2 * plane - 1, j = 2 * plane;
  const Matrix6& R = run.R;
  // Each vertex is carried from the entrance (components 1, 2) to the monitor (3, 4) by the
  // plane's 2×2 block alone; the offset of the reference trajectory is handled by shifting the
  // band instead.
  for_chain(a, plane, [&](int n) {
    std::array<double, 4>& c = node_coords(a, n);
    c[2] = R(i, i) * c[0] + R(i, j) * c[1];
    c[3] = R(j, i) * c[0] + R(j, j) * c[1];
  });
  // The band is cut relative to the trajectory position at the monitor: limits 2..6 with the
  // trajectory at 1 clip the carried vertices at 1..5.
  const double centre = run.ray_out[static_cast<std::size_t>(i - 1)];
  if (clip_polygon(a, plane, lower - centre, upper - centre) != ClipResult::Done) return 280;
  map_back(a, plane, R(i, i), R(i, j), R(j, i), R(j, j));
  return 0;
}

int EMMY_G(Program& p, int element) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (element < 2 || element > t.count) return 278;
  const double w = t.param(element, 6);
  const int status = EMMY(p, element, -w, w);
  if (status != 0) return status;
  // The grid's partner in the other plane is cut only when the first cut succeeded, and a grid
  // that is its own partner is cut once.
  const int partner = ELPART(p, element, -1, 2);
  if (partner == element) return 0;
  const double w2 = t.param(partner, 6);
  return EMMY(p, partner, -w2, w2);
}

int EMMY_POLYGON(Program& p, int plane, double& xm, double& ym, double& s12, double& s11, double& s22) {
  if (plane != 1 && plane != 2) return 128;
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  const int n = a.VERTEX_COUNT[static_cast<std::size_t>(plane)];
  if (n < 6) return 281;
  std::vector<double> X, Y;
  for_chain(a, plane, [&](int k) {
    // Only the first n nodes of the chain are taken.
    if (static_cast<int>(X.size()) == n) return;
    X.push_back(node_coords(a, k)[0]);
    Y.push_back(node_coords(a, k)[1]);
  });
  double sx = 0.0, sy = 0.0;
  for (int k = 0; k < n; ++k) sx += X[static_cast<std::size_t>(k)], sy += Y[static_cast<std::size_t>(k)];
  xm = sx / n;
  ym = sy / n;
  // The first vertex is repeated, so ELFIT receives the closed polygon as n + 1 points; the centre
  // above is the plain mean of the vertices, not the area centroid.
  X.push_back(X.front());
  Y.push_back(Y.front());
  ELFIT(p, xm, ym, X, Y, n, s12, s11, s22);
  return 0;
}

}  // namespace tarvo

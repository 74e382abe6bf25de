// EMMY_RESET, EMMY, EMMY_G and EMMY_POLYGON over ACCEPTANCE_DATA (see emittance_figure.h). Node
// components 1, 2 hold a vertex at the line entrance, 3, 4 at the monitor of the last cut. Every
// cut starts from the entrance polygon, so cuts at several monitors combine in any order.
#include "diagnostics/emittance_figure.h"

#include <array>
#include <vector>

#include "diagnostics/engine_runs.h"
#include "model/element_queries.h"
#include "optics/ellipse_helpers.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr double SQUARE = 1000.0;

std::array<double, 4>& node(AcceptanceData& a, int n) { return a.NODE_COORDS[static_cast<std::size_t>(n)]; }
int& next(AcceptanceData& a, int n) { return a.NODE_NEXT[static_cast<std::size_t>(n)]; }

// Calls f for each node of the plane's chain, the closing node included.
template <typename F>
void for_chain(AcceptanceData& a, int plane, F f) {
  int n = a.FIRST_NODE[static_cast<std::size_t>(plane)];
  for (int k = 0; k <= a.VERTEX_COUNT[static_cast<std::size_t>(plane)] && n != 0; ++k, n = next(a, n)) f(n);
}

// Clips the plane's polygon (components 3, 4) to xl ≤ position ≤ xh. Returns 0 or 280.
int clip(AcceptanceData& a, int plane, double xl, double xh) {
  int& count = a.VERTEX_COUNT[static_cast<std::size_t>(plane)];
  int& first = a.FIRST_NODE[static_cast<std::size_t>(plane)];
  const int edges = count;
  int Q = first, S = 0;
  bool kept = false;
  auto above = [&](int n) { return node(a, n)[2] > xh; };
  auto below = [&](int n) { return node(a, n)[2] < xl; };
  auto keep_and_advance = [&](int before_next, int P) {
    kept = true;
    S = before_next;
    Q = P;
  };
  for (int k = 0; k < edges; ++k) {
    const int P = next(a, Q);
    const bool q_in = !above(Q) && !below(Q), p_in = !above(P) && !below(P);
    if (q_in && p_in) {
      keep_and_advance(Q, P);
      continue;
    }
    if ((above(Q) && above(P)) || (below(Q) && below(P))) {
      count -= 1;
      if (S != 0) next(a, S) = P;
      if (!kept) first = P;
      next(a, Q) = a.free_head;
      a.free_head = Q;
      Q = P;
      continue;
    }
    std::array<double, 4>& q = node(a, Q);
    const std::array<double, 4>& pc = node(a, P);
    const double s = (q[3] - pc[3]) / (q[2] - pc[2]);
    if (!q_in) {
      const double x = below(Q) ? xl : xh;
      q[3] += (x - q[2]) * s;
      q[2] = x;
      if (p_in) {
        keep_and_advance(Q, P);
        continue;
      }
    }
    const double x = below(P) ? xl : xh;
    if (x == q[2]) {
      keep_and_advance(Q, P);
      continue;
    }
    const int N = a.free_head;
    if (N == 0) return 280;
    a.free_head = next(a, N);
    count += 1;
    next(a, Q) = N;
    next(a, N) = P;
    node(a, N)[2] = x;
    node(a, N)[3] = q[3] + (x - q[2]) * s;
    keep_and_advance(N, P);
  }
  node(a, Q)[2] = node(a, first)[2];
  node(a, Q)[3] = node(a, first)[3];
  return 0;
}

}  // namespace

int EMMY_RESET(Program& p) {
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  for (int i = 1; i < NODE_POOL; ++i) next(a, i) = i + 1;
  next(a, NODE_POOL) = 0;
  constexpr double corner[5][2] = {{SQUARE, SQUARE}, {-SQUARE, SQUARE}, {-SQUARE, -SQUARE}, {SQUARE, -SQUARE}, {SQUARE, SQUARE}};
  for (int plane = 0; plane < 2; ++plane)
    for (int k = 0; k < 5; ++k) {
      const double x = corner[k][0], y = corner[k][1];
      node(a, 5 * plane + k + 1) = {x, y, x, y};
    }
  for (int plane = 1; plane <= 2; ++plane) {
    a.VERTEX_COUNT[static_cast<std::size_t>(plane)] = 4;
    a.FIGURE_KIND[static_cast<std::size_t>(plane)] = 1;
  }
  next(a, 5) = 0;
  next(a, 10) = 0;
  a.FIRST_NODE[1] = 1;
  a.FIRST_NODE[2] = 6;
  a.free_head = 11;
  return 0;
}

int EMMY(Program& p, int element, double lower, double upper) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (!(lower < upper) || element < 2 || element > t.count) return 278;
  const int plane = t.type(element) - 28;
  if (plane != 1 && plane != 2) return 279;
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  const Transfer run = run_from_start(p, element, 0);
  const int i = 2 * plane - 1, j = 2 * plane;
  const Matrix6& R = run.R;
  for_chain(a, plane, [&](int n) {
    std::array<double, 4>& c = node(a, n);
    c[2] = R(i, i) * c[0] + R(i, j) * c[1];
    c[3] = R(j, i) * c[0] + R(j, j) * c[1];
  });
  const double centre = run.ray_out[static_cast<std::size_t>(i - 1)];
  const int refused = clip(a, plane, lower - centre, upper - centre);
  if (refused != 0) return refused;
  const double D = R(i, i) * R(j, j) - R(j, i) * R(i, j);
  for_chain(a, plane, [&](int n) {
    std::array<double, 4>& c = node(a, n);
    c[0] = (R(j, j) * c[2] - R(i, j) * c[3]) / D;
    c[1] = (R(i, i) * c[3] - R(j, i) * c[2]) / D;
  });
  return 0;
}

int EMMY_G(Program& p, int element) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (element < 2 || element > t.count) return 278;
  const double w = t.param(element, 6);
  const int status = EMMY(p, element, -w, w);
  if (status != 0) return status;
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
    if (static_cast<int>(X.size()) == n) return;
    X.push_back(node(a, k)[0]);
    Y.push_back(node(a, k)[1]);
  });
  double sx = 0.0, sy = 0.0;
  for (int k = 0; k < n; ++k) sx += X[static_cast<std::size_t>(k)], sy += Y[static_cast<std::size_t>(k)];
  xm = sx / n;
  ym = sy / n;
  X.push_back(X.front());
  Y.push_back(Y.front());
  ELFIT(p, xm, ym, X, Y, n, s12, s11, s22);
  return 0;
}

}  // namespace tarvo

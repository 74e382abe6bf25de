// AKZEPT. The entrance point of a corner is the inverse of the plane's 2×2 block of the line's
// cumulative matrix applied to its exit point. A plane whose polygon has no corner, or that would
// not fit the set's 2048 positions with its closing copy, is listed but neither kept nor fitted.
#include "batch/acceptance_step.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "batch/phase_pages.h"
#include "diagnostics/acceptance.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/small_utilities.h"
#include "listing/status_printout.h"
#include "optics/ellipse_helpers.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_X_PLANE = 8;
constexpr int TEXT_Y_PLANE = 9;
constexpr int TEXT_FITTED = 10;
constexpr int TEXT_POLYGON_UNFIT = 2603;
constexpr std::string_view CORNER_LINE = "(10X,F10.4,F13.7,11X,I3,6X,F10.4,F13.7)";

std::size_t at(int i) { return static_cast<std::size_t>(i); }

double inverse_determinant(const Matrix6& R, int i, int j) {
  const double d = R(i, i) * R(j, j) - R(j, i) * R(i, j);
  return d != 0.0 && std::isfinite(d) ? 1.0 / d : 0.0;
}

// The corners of one plane in link order (a broken chain ends the walk).
std::vector<int> corners(const AcceptanceData& a, int plane) {
  std::vector<int> nodes;
  int node = a.FIRST_NODE[plane];
  for (int k = 0; k < a.VERTEX_COUNT[plane] && node >= 1 && node <= NODE_POOL; ++k) {
    nodes.push_back(node);
    node = a.NODE_NEXT[node];
  }
  return nodes;
}

}  // namespace

void AKZEPT(Program& p) {
  BatchState& b = p.BATCH_STATE;
  int status = 0;
  if (b.services.acceptance != nullptr) {
    b.services.acceptance(p, status);
  } else {
    AUGIAS(p, status);
  }
  if (status != 0) return;
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  CalcControl& cc = p.CALC_CONTROL;
  cc.CALC_DIMENSION = 4;
  cc.CALCULATION_MODE = 0;
  PhasePageStore& pages = b.pages;
  const int k = pages.set_count + 1;
  if (b.plot_digit != 0) pages.set_count = k;
  MATRIX(p);
  TransferMatrices& m = p.TRANSFER_MATRICES;
  const Matrix6 R = m.CUMULATIVE_MATRIX;
  const std::array<double, 6> start = p.BEAM_STATE.start_trajectory, end = p.BEAM_STATE.running_trajectory;
  const double d[2] = {inverse_determinant(R, 1, 2), inverse_determinant(R, 3, 4)};
  std::array<double, 4> A{}, B{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m.START_BEAM(i, j) = m.CURRENT_BEAM(i, j) = 0.0;

  int position = 1;
  for (int plane = 1; plane <= 2; ++plane) {
    const int i = 2 * plane - 1;
    const int j = 2 * plane;
    p.units.write(unit, message_text(p, plane == 1 ? TEXT_X_PLANE : TEXT_Y_PLANE), {});
    const std::vector<int> nodes = corners(p.ACCEPTANCE_DATA, plane);
    const int n = static_cast<int>(nodes.size());
    const bool kept = k <= ACCEPTANCE_SETS && n > 0 && position + n <= POLYGON_POSITIONS;
    if (k <= ACCEPTANCE_SETS && !kept) {
      p.units.write(unit, message_text(p, TEXT_POLYGON_UNFIT), {std::string_view(plane == 1 ? "x" : "y")});
    }
    AcceptanceSet* set = k <= ACCEPTANCE_SETS ? &pages.sets[at(k)] : nullptr;
    const int first_position = position;
    for (const int node : nodes) {
      // The polygon stands relative to the central ray: its corners become the coordinates of
      // the rays themselves with the start ray at the entrance and the line's end ray at the exit.
      const auto& c = p.ACCEPTANCE_DATA.NODE_COORDS[node];
      const double dX = c[2], dXp = c[3];
      const double u = (R(j, j) * dX - R(i, j) * dXp) * d[plane - 1] + start[at(i - 1)];
      const double up = (R(i, i) * dXp - R(j, i) * dX) * d[plane - 1] + start[at(j - 1)];
      const double X = dX + end[at(i - 1)], Xp = dXp + end[at(j - 1)];
      // The element whose aperture cut the corner, by its listing number; 0 for a corner no
      // aperture cut.
      const int element = p.ACCEPTANCE_DATA.NODE_ELEMENT[node];
      p.units.write(unit, CORNER_LINE, {u, up, std::int32_t{element > 1 ? element - 1 : 0}, X, Xp});
      if (kept) {
        A[at(i - 1)] += u;
        A[at(j - 1)] += up;
        B[at(i - 1)] += X;
        B[at(j - 1)] += Xp;
        set->points[at(position)] = {u, X, up, Xp};
      }
      ++position;
    }
    if (!kept) {
      if (set != nullptr) (plane == 1 ? set->nh : set->nv) = 0;
      if (n > 0) ++position;
      continue;
    }
    set->points[at(position)] = set->points[at(first_position)];
    for (const int q : {i, j}) {
      A[at(q - 1)] /= n;
      B[at(q - 1)] /= n;
    }
    std::vector<double> col[4];
    for (int c = 0; c < 4; ++c)
      for (int s = first_position; s <= position; ++s) col[c].push_back(set->points[at(s)][at(c)]);
    double r1 = 0, r2 = 0, r3 = 0;
    if (ELFIT(p, A[at(i - 1)], A[at(j - 1)], col[0], col[2], n, r1, r2, r3)) {
      m.START_BEAM(i, j) = m.START_BEAM(j, i) = r1;
      m.START_BEAM(i, i) = r2;
      m.START_BEAM(j, j) = r3;
    }
    r1 = r2 = r3 = 0;
    if (ELFIT(p, B[at(i - 1)], B[at(j - 1)], col[1], col[3], n, r1, r2, r3)) {
      m.CURRENT_BEAM(i, j) = m.CURRENT_BEAM(j, i) = r1;
      m.CURRENT_BEAM(i, i) = r2;
      m.CURRENT_BEAM(j, j) = r3;
    }
    (plane == 1 ? set->nh : set->nv) = n + 1;
    ++position;
  }
  if (b.plot_digit != 0) JORPLO_ACCEPT(p, A, B);
  p.units.write(unit, message_text(p, TEXT_FITTED), {});
  PARADE(p, 3, unit);
}

}  // namespace tarvo

// JUFEL (see error_budget.h): one element run of the engine over the line, stopping at the centre
// of every quadrupole and dipole (its length halved for the first half) to take β there; a ring's
// plane starts with its matched ellipse.
#include "diagnostics/error_budget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/constants.h"
#include "model/element_walk.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct Sums {
  double beta_x_max = 0, beta_y_max = 0;
  double Sdx = 0, Sqx = 0, Sdy = 0, Sqy = 0;
};

double given(double tolerance) { return tolerance == NO_VALUE ? 0.0 : tolerance; }

// Amplitudes and effective emittance of one plane into result values first..first + 3.
void plane_results(double N, double Sd, double Sq, double beta_max, double eps, double Q, std::array<double, 12>& r,
                   int first) {
  if (Q == NO_VALUE) return;
  const double s = std::fabs(std::sin(std::numbers::pi * Q));
  if (!(s > 1e-12) || !(beta_max > 0.0) || !(eps > 0.0)) return;
  const double dipoles = std::sqrt(N * Sd * beta_max) / (std::sqrt(2.0) * s);
  const double quads = std::sqrt(N * Sq * beta_max) / (std::sqrt(2.0) * s);
  const double total = std::hypot(dipoles, quads);
  const double half_width = std::sqrt(0.001 * beta_max * eps);
  r[static_cast<std::size_t>(first - 1)] = dipoles;
  r[static_cast<std::size_t>(first)] = quads;
  r[static_cast<std::size_t>(first + 1)] = total;
  r[static_cast<std::size_t>(first + 2)] = 1000.0 * (total + half_width) * (total + half_width) / beta_max;
}

// The start beam of a plane with a periodic solution: the matched ellipse of the periodic β and α
// (β in mm, the program's α) at the plane's emittance, so that the β the walk takes are the ring's
// own and not those of whatever start beam is installed.
void matched_start(Matrix6& S, int plane, double beta, double alpha, double eps) {
  const int i = 2 * plane - 1;
  for (int k = 1; k <= 6; ++k) S(i, k) = S(k, i) = S(i + 1, k) = S(k, i + 1) = 0.0;
  S(i, i) = beta * eps / 1000.0;
  S(i, i + 1) = S(i + 1, i) = alpha * eps / 1000.0;
  S(i + 1, i + 1) = (1.0 + alpha * alpha) / beta * eps / 1000.0;
}

}  // namespace

void JUFEL(Program& p, double dBBh, double dx, double dBBv, double dy, double Qh, double Qv, std::array<double, 12>& result) {
  result.fill(NO_VALUE);
  result[0] = dBBh, result[1] = dx, result[2] = dBBv, result[3] = dy;
  dBBh = given(dBBh), dx = given(dx), dBBv = given(dBBv), dy = given(dy);
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  ElementTable& t = p.ELEMENT_TABLE;
  const int kept_mode = c.CALCULATION_MODE, kept_end = c.END_ELEMENT;
  const std::int16_t kept_dimension = c.CALC_DIMENSION;
  c.CALC_DIMENSION = 4;
  c.CALCULATION_MODE = 0;
  if (kept_mode == 1) EKEL_START(p);
  // A plane with a tune is a ring's: its β come from the periodic solution (β and α of the last
  // one, which the callers have just run); a plane without one keeps the start beam.
  const std::array<double, 2> Q = {Qh, Qv}, eps = {b.horizontal_emittance, b.vertical_emittance};
  for (int plane = 1; plane <= 2; ++plane) {
    const auto k = static_cast<std::size_t>(plane - 1);
    const double beta = b.PERIODIC_TWISS[2 * k], alpha = b.PERIODIC_TWISS[2 * k + 1];
    if (Q[k] != NO_VALUE && beta > 0.0 && std::isfinite(alpha))
      matched_start(p.TRANSFER_MATRICES.START_BEAM, plane, beta, alpha, eps[k]);
  }
  c.START_ELEMENT = 1;
  Sums s;
  NEXTEL_START(p, 1, kept_end, 1, 2);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    const int k = (t.type(e) - 1) / 2;
    if (k != 1 && k != 2) {
      MATRIX_RUN(p, e, 1);
      continue;
    }
    double& length = t.param(e, 4);
    const double full = length;
    length = full / 2.0;
    MATRIX_RUN(p, e, 2);
    const Matrix6& sigma = p.TRANSFER_MATRICES.CURRENT_BEAM;
    const double bx = b.horizontal_emittance > 0.0 ? 1000.0 * sigma(1, 1) / b.horizontal_emittance : 0.0;
    const double by = b.vertical_emittance > 0.0 ? 1000.0 * sigma(3, 3) / b.vertical_emittance : 0.0;
    s.beta_x_max = std::max(s.beta_x_max, bx);
    s.beta_y_max = std::max(s.beta_y_max, by);
    if (k == 1) {
      const double K = t.param(e, 5) * t.param(e, 5) * full;  // 1/mm: the inverse focal length
      s.Sqx += (K * dx) * (K * dx) * bx;
      s.Sqy += (K * dy) * (K * dy) * by;
    } else {
      const double theta = full * std::numbers::pi / 180.0;
      s.Sdx += (theta * dBBh) * (theta * dBBh) * bx;
      s.Sdy += (theta * dBBv) * (theta * dBBv) * by;
    }
    p.TRANSFER_MATRICES.START_BEAM = sigma;
    MATRIX_RUN(p, e, 1);
    length = full;
  }
  MATRIX_RUN(p, 1, 2);
  c.START_ELEMENT = 1;
  c.CALCULATION_MODE = kept_mode;
  c.END_ELEMENT = kept_end;
  c.CALC_DIMENSION = kept_dimension;
  EKEL_START(p);
  const double N = std::max<int>(c.SUPERPERIODS, 1);
  plane_results(N, s.Sdx, s.Sqx, s.beta_x_max, b.horizontal_emittance, Qh, result, 5);
  plane_results(N, s.Sdy, s.Sqy, s.beta_y_max, b.vertical_emittance, Qv, result, 9);
}

}  // namespace tarvo

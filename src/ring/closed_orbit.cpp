// CLORB: the closed orbit of the ring by Newton steps on the transverse start ray; with
// nonlinear multipoles or space charge the steps repeat until the trace of the one-turn matrix
// settles.
#include <array>
#include <cmath>

#include "optics/ellipse_helpers.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

double trace(const Matrix6& R) { return std::fabs(R(1, 1) + R(2, 2)) + std::fabs(R(3, 3) + R(4, 4)); }

// A run of the engine without resetting the start values; false when it failed.
bool track(Program& p) {
  int status = 0;
  const int result = MATRIX_TRACK(p, 0, status);
  return result == 0 && status == 0;
}

// The offset of the closed orbit's start point in the start beam's ellipse of one plane.
double orbit_invariant(const BeamState& b, int u) {
  const double s11 = b.S(u, u), s12 = b.S(u, u + 1), s22 = b.S(u + 1, u + 1);
  const double x = b.start_trajectory[static_cast<std::size_t>(u - 1)];
  const double xp = b.start_trajectory[static_cast<std::size_t>(u)];
  const double det = s11 * s22 - s12 * s12;
  if (det == 0.0) return 0.0;
  return (s22 * x * x - 2.0 * s12 * x * xp + s11 * xp * xp) / det;
}

}  // namespace

void CLORB(Program& p, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const bool space_charge = c.SPACE_CHARGE;
  const bool nonlinear = c.HIGH_MULTIPOLE;
  c.SPACE_CHARGE = false;
  const std::array<double, 6> kept = b.start_trajectory;
  std::array<double, 20> work{};
  double T_old = 0.0, T_new = 0.0;

  auto finish = [&] {
    if (space_charge && !c.SPACE_CHARGE) mark_for_recalculation(c);
    c.SPACE_CHARGE = space_charge;
  };
  auto failed_run = [&] {
    status = 3;
    b.start_trajectory = kept;
    finish();
  };

  if (!track(p)) return failed_run();
  if (nonlinear || space_charge) T_old = trace(R);
  int k = 0;
  bool newton = true;
  for (;;) {
    if (newton) {
      Matrix6 A;
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) A(i, j) = R(i, j) - (i == j ? 1.0 : 0.0);
      if (invert_block(A, 4) == 0.0) {
        status = 1;
        return finish();
      }
      const auto& X0 = b.start_trajectory;
      const auto& XE = b.running_trajectory;
      std::array<double, 4> B{};
      for (int i = 1; i <= 4; ++i) {
        double s = 0.0;
        for (int j = 1; j <= 6; ++j) s += R(i, j) * X0[static_cast<std::size_t>(j - 1)];
        B[static_cast<std::size_t>(i - 1)] = s - XE[static_cast<std::size_t>(i - 1)] - X0[5] * R(i, 6);
      }
      std::array<double, 4> x{};
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) x[static_cast<std::size_t>(i - 1)] += A(i, j) * B[static_cast<std::size_t>(j - 1)];
      for (int i = 0; i < 4; ++i) b.start_trajectory[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
      if (!nonlinear && !space_charge) break;
    }
    if (!space_charge) {
      T_new = trace(R);
    } else {
      c.SPACE_CHARGE = true;
      mark_for_recalculation(c);
      T_new = T_old;
      int count = 0, fx = 0, fy = 0;
      COSM(p, "S", work, count, fx, fy, static_cast<int>(work.size()));
      T_old = trace(R);
      if (fx == 1 || fy == 1) ELSA_TWISS(p, {work[12], work[13], work[14], work[15]}, fx, fy);
    }
    if (nonlinear) {
      c.SPACE_CHARGE = false;
      if (!track(p)) return failed_run();
      if (!space_charge) T_old = trace(R);
    }
    if (std::fabs(T_new - T_old) < 0.0001) break;
    if (k > 10) {
      status = 2;
      return finish();
    }
    ++k;
    newton = nonlinear;
  }
  status = -k;
  b.orbit_invariants[0] = orbit_invariant(b, 1);
  b.orbit_invariants[1] = orbit_invariant(b, 3);
  finish();
}

}  // namespace tarvo

// CLORB: the closed orbit of the ring by Newton steps on the transverse start ray, repeated until
// one turn tracked from the start ray brings it back to itself (the tracked line may be nonlinear:
// multipoles, exact dipoles, exact drifts); with space charge the matched beam and the optics are
// then iterated until the trace of the one-turn matrix settles.
#include <algorithm>
#include <array>
#include <cmath>

#include "optics/ellipse_helpers.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int MAX_PASSES = 12;            // Newton steps, and passes of the space-charge loop
constexpr double CLOSURE = 1e-9;          // mm and mrad, relative to the orbit's size above 1
constexpr double TRACE_SETTLED = 0.0001;  // the space-charge loop's test on the one-turn trace

double trace(const Matrix6& R) { return std::fabs(R(1, 1) + R(2, 2)) + std::fabs(R(3, 3) + R(4, 4)); }

// A run of the engine without resetting the start values; false when it failed.
bool track(Program& p) {
  int status = 0;
  const int result = MATRIX_TRACK(p, 0, status);
  return result == 0 && status == 0;
}

// How far one turn from the start ray misses it in the four transverse coordinates (mm, mrad),
// relative to the ray's size where that is above 1; NaN when the turn gave no finite number.
double miss(const BeamState& b) {
  double most = 0.0, size = 1.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const double d = std::fabs(b.running_trajectory[i] - b.start_trajectory[i]);
    if (!std::isfinite(d)) return std::nan("");
    most = std::max(most, d);
    size = std::max(size, std::fabs(b.start_trajectory[i]));
  }
  return most / size;
}

// One Newton step: with R the one-turn matrix of the last run (around the start ray X0) and XE its
// end ray, the transverse start ray becomes (R4 − I)⁻¹·B, B(i) = Σj R(i,j)·X0(j) − XE(i) −
// X0(6)·R(i,6): the end ray's part that the matrix does not explain (kicks, displacements,
// nonlinear elements), without the momentum term. False when R4 − I is singular (an integer
// tune: there is no one closed orbit), also for a start ray that closes already, which keeps its
// place (`take` false).
bool newton_step(Program& p, bool take) {
  BeamState& b = p.BEAM_STATE;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  Matrix6 A;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) A(i, j) = R(i, j) - (i == j ? 1.0 : 0.0);
  if (invert_block(A, 4) == 0.0) return false;
  if (!take) return true;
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
  for (std::size_t i = 0; i < 4; ++i) b.start_trajectory[i] = x[i];
  return true;
}

// Whether a turn tracked from the start ray can be nonlinear in its transverse coordinates, so that
// one Newton step need not close the orbit: multipoles beyond the steering kick, dipoles on their
// exact trajectory (switched on for the run or by a control element in the line), the stored
// maps of a compressed line, and every kind that is not one of the first-order kinds below (RF,
// strippers, degraders, electric and Wien fields, TRANSPORT maps of higher order). On the others
// the transverse ray is a first-order map of the start ray (the exact drift and quadrupole only
// lengthen the path).
bool tracks_nonlinearly(const Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  if (c.HIGH_MULTIPOLE || c.EXACT_BRANCH || p.RUN_FLAGS.EXACT_DIPOLE || c.COMPRESSION_STATE != 0) return true;
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int n = 1; n <= t.count; ++n) {
    switch (t.type(n)) {
      case 16:
        if (t.subtype(n) == 8 && t.param(n, 4) == 1.0) return true;
        break;
      case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
      case 14: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 27: case 28: case 29: case 30:
      case 31: case 37: case 38: case 39:
        break;
      default:
        if (t.type(n) > 0 && t.type(n) <= 40) return true;  // switched-off and parked kinds do not act
        break;
    }
  }
  return false;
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
  c.SPACE_CHARGE = false;
  const std::array<double, 6> kept = b.start_trajectory;

  auto finish = [&] {
    if (space_charge && !c.SPACE_CHARGE) mark_for_recalculation(c);
    c.SPACE_CHARGE = space_charge;
  };
  auto failed_run = [&] {
    status = 3;
    b.start_trajectory = kept;
    finish();
  };

  // The orbit, found on runs without space charge: a Newton step from each run until a turn
  // closes. A start ray that closes already takes no step; a turn that is a first-order map of
  // the start ray closes after the first, which then needs no run to show it.
  if (!track(p)) return failed_run();
  const bool nonlinear = tracks_nonlinearly(p);
  int steps = 0;
  for (;;) {
    const double m = miss(b);
    if (std::isnan(m)) return failed_run();
    const bool closed = m <= CLOSURE;
    if (!closed && steps == MAX_PASSES) {
      status = 2;
      return finish();
    }
    if (!newton_step(p, !closed)) {
      status = 1;
      return finish();
    }
    if (closed) break;
    ++steps;
    if (!nonlinear) break;
    if (!track(p)) return failed_run();
  }
  int extra = std::max(steps - 1, 0);

  // With space charge the start beam becomes the matched beam of the optics with space charge,
  // again and again until the trace of the one-turn matrix settles.
  if (space_charge) {
    std::array<double, 20> work{};
    double T_old = trace(R);
    for (int pass = 0;; ++pass) {
      c.SPACE_CHARGE = true;
      mark_for_recalculation(c);
      int count = 0, fx = 0, fy = 0;
      COSM(p, "S", work, count, fx, fy, static_cast<int>(work.size()));
      const double T_new = trace(R);
      if (fx == 1 || fy == 1) ELSA_TWISS(p, {work[12], work[13], work[14], work[15]}, fx, fy);
      if (std::fabs(T_new - T_old) < TRACE_SETTLED) {
        extra += pass;
        break;
      }
      if (pass + 1 == MAX_PASSES) {
        status = 2;
        return finish();
      }
      T_old = T_new;
    }
  }
  status = -extra;
  b.orbit_invariants[0] = orbit_invariant(b, 1);
  b.orbit_invariants[1] = orbit_invariant(b, 3);
  finish();
}

}  // namespace tarvo

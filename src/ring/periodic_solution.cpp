// COSM: the periodic solution of the one-turn (one-period) matrix: per transverse plane the
// cosine of the phase advance, the tune, the periodic beta, alpha and dispersion, and for the ring
// the momentum compaction and the transition gamma.
#include <cmath>
#include <numbers>

#include "common/numbers.h"
#include "model/constants.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/eigen_analysis.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr double PI = std::numbers::pi;

// The engine runs of step 2: a run with the reference velocity negated gives the compaction
// coefficients W (the path-length row of the matrix without the 1/γ² term); mode "K" analyses that
// run, the others run the line once more in the ordinary direction.
void engine_runs(Program& p, char mode) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const int engine_mode = 1 - c.COMPRESSION_STATE;
  const double L = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
  int status = 0;
  if (c.CALC_DIMENSION >= 6 && L != 0.0) {
    const bool forward = b.velocity > 0.0;
    b.velocity = -std::fabs(b.velocity);
    MATRIX_TRACK(p, engine_mode, status);
    const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    const double passes = std::max<int>(c.PERIOD_COUNT, 1);
    for (int j = 1; j <= 6; ++j) p.RING_STATE.W[static_cast<std::size_t>(j - 1)] = R(5, j) / (passes * L);
    if (forward) b.velocity = std::fabs(b.velocity);
    if (mode == 'K') return;
  }
  MATRIX_TRACK(p, engine_mode, status);
}

}  // namespace

bool one_turn_coupled(const Matrix6& R) {
  return R(1, 3) != 0.0 || R(1, 4) != 0.0 || R(2, 3) != 0.0 || R(2, 4) != 0.0 || R(3, 1) != 0.0 || R(4, 1) != 0.0 ||
         R(3, 2) != 0.0 || R(4, 2) != 0.0;
}

bool period_phase(const Matrix6& R, int i, double& mu) {
  const double cmu = (R(i, i) + R(i + 1, i + 1)) / 2.0;
  if (std::fabs(cmu) > 1.0) return false;
  mu = std::acos(cmu);
  if (R(i, i + 1) < 0.0) mu = 2.0 * PI - mu;
  return std::fabs(std::sin(mu)) >= 1e-14;
}

void note_uncompressed_tunes(Program& p) {
  auto& seed = p.RING_STATE.uncompressed_tunes;
  seed = {0.0, 0.0};
  int status = 0;
  if (MATRIX_TRACK(p, 1, status) != ENGINE_DONE) return;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const double P = std::max<int>(p.CALC_CONTROL.SUPERPERIODS, 1);
  for (int plane = 0; plane < 2; ++plane) {
    double mu = 0.0;
    if (!period_phase(R, 2 * plane + 1, mu)) continue;
    const double counted = p.BEAM_STATE.TURNS_COUNTED[static_cast<std::size_t>(plane)];
    seed[static_cast<std::size_t>(plane)] = P * std::trunc(counted / P) + P * mu / (2.0 * PI);
  }
}

int COSM(Program& p, std::string_view mode, std::span<double> results, int& offset, int& stable_h, int& stable_v,
         int capacity) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  offset = 12;
  stable_h = stable_v = 0;
  if (capacity < 20 || results.size() < 20) return 1;
  const char letter = mode.empty() ? ' ' : mode.front();
  const int state = c.COMPRESSION_STATE;
  if (letter == 'S') {
    if (c.MATRICES_STALE || c.RESULTS_STALE) {
      int status = 0;
      MATRIX_TRACK(p, 0, status);
    }
  } else if (state == 0 || state == 1 || state == 3) {
    engine_runs(p, letter);
  }

  auto slot = [&](int s) -> double& { return results[static_cast<std::size_t>(s - 1)]; };
  for (int s = 1; s <= 16; ++s) slot(s) = NO_VALUE;
  for (int s = 17; s <= 20; ++s) slot(s) = 0.0;
  if (state == 2) return 0;

  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const bool is_coupled = one_turn_coupled(R);
  // Where the planes couple, stability and tunes are those of the eigen-modes: a plane's own 2×2
  // block can look stable while an eigenvalue lies off the unit circle, and its phase is not the
  // mode's.
  const EigenModes modes = is_coupled ? eigen_modes(R) : EigenModes{};
  const bool ordinary = state == 0 || state == 3;
  const double P = std::max<int>(c.SUPERPERIODS, 1);
  const double Nc = std::max<int>(c.RING_PERIODS, 1);
  const double passes = std::max<int>(c.PERIOD_COUNT, 1);
  std::array<double, 2> Q = b.TUNE_COUNTS;

  for (int plane = 0; plane < 2; ++plane) {
    const int i = 2 * plane + 1;
    const int s0 = 6 * plane;  // slots 1.. (horizontal) or 7.. (vertical)
    slot(s0 + 3) = Nc;
    const double cmu = (R(i, i) + R(i + 1, i + 1)) / 2.0;
    slot(s0 + 1) = cmu;
    const bool unstable = std::fabs(cmu) > 1.0;
    double mu = 0.0, s = 0.0;
    const bool degenerate = !period_phase(R, i, mu) && !unstable;
    if (unstable) {
      s = std::sqrt(cmu * cmu - 1.0);
      if (R(i, i + 1) > 0.0) s = -s;
    } else {
      s = std::sin(mu);
    }
    if (!degenerate) {
      const double beta = R(i, i + 1) / s;
      const double alpha = (cmu - R(i, i)) / s;
      slot(13 + 2 * plane) = beta;
      slot(14 + 2 * plane) = alpha;
      b.PERIODIC_TWISS[static_cast<std::size_t>(2 * plane)] = beta;
      b.PERIODIC_TWISS[static_cast<std::size_t>(2 * plane + 1)] = alpha;
      if (!is_coupled) {
        const double d = 2.0 * (1.0 - cmu);
        const double D = (R(i, i + 1) * R(i + 1, 6) - (R(i + 1, i + 1) - 1.0) * R(i, 6)) / d;
        const double Dp = (R(i + 1, i) * R(i, 6) - (R(i, i) - 1.0) * R(i + 1, 6)) / d;
        b.start_dispersion[static_cast<std::size_t>(i - 1)] = D;
        b.start_dispersion[static_cast<std::size_t>(i)] = Dp;
        b.dispersion_scale = 0.001;
        slot(17 + 2 * plane) = D;
        slot(18 + 2 * plane) = Dp;
      }
    }
    double& q = Q[static_cast<std::size_t>(plane)];
    const bool has_phase = is_coupled ? modes.stable[static_cast<std::size_t>(plane)] : !(unstable || degenerate);
    if (!has_phase) {
      if (plane == 0) stable_h = 0;
      stable_v = 0;
      if (ordinary) q = 0.0;
      continue;
    }
    const double f = P * (is_coupled ? modes.mu[static_cast<std::size_t>(plane)] : mu) / (2.0 * PI);
    // The whole periods: on the ordinary line those the run of the engine counted; a compressed form
    // takes, among the values its multi-turn matrix allows, the one nearest to the tune of the ring
    // before the compression (or, without that, to the tune of the previous call). The tune of a
    // coupled mode takes the whole periods that bring it nearest to its plane's own tune.
    const double seed = p.RING_STATE.uncompressed_tunes[static_cast<std::size_t>(plane)];
    const double counted = P * std::trunc(b.TURNS_COUNTED[static_cast<std::size_t>(plane)] / P);
    if (!ordinary)
      q = (std::trunc(passes * (seed > 0.0 ? seed : q) - f + 0.5) + f) / passes;
    else if (is_coupled && !(unstable || degenerate))
      q = P * std::round((counted + P * mu / (2.0 * PI) - f) / P) + f;
    else
      q = counted + f;
    slot(s0 + 2) = q * 360.0 / P;
    slot(s0 + 4) = q * 360.0 / Nc;
    slot(s0 + 5) = q;
    if (plane == 0) stable_h = 1;
    stable_v = 1;
  }
  b.TUNE_COUNTS = Q;

  if (is_coupled) {
    Matrix6 A;
    for (int r = 1; r <= 4; ++r)
      for (int k = 1; k <= 4; ++k) A(r, k) = (r == k ? 1.0 : 0.0) - R(r, k);
    if (invert_block(A, 4) == 0.0) {
      stable_h = stable_v = 0;
      return 0;
    }
    for (int r = 1; r <= 4; ++r) {
      double d = 0.0;
      for (int k = 1; k <= 4; ++k) d += A(r, k) * R(k, 6);
      b.start_dispersion[static_cast<std::size_t>(r - 1)] = d;
      slot(16 + r) = d;
    }
    b.dispersion_scale = 0.001;
  }
  if (!ordinary) {
    slot(6) = NO_VALUE;
    slot(12) = NO_VALUE;
    return 0;
  }
  const auto& W = p.RING_STATE.W;
  if (c.CALC_DIMENSION == 6 && W[5] != 0.0) {
    const double alpha_p = -(W[5] + W[0] * slot(17) + W[1] * slot(18) + W[2] * slot(19) + W[3] * slot(20));
    slot(6) = alpha_p;
    if (alpha_p > 0.0) slot(12) = 1.0 / std::sqrt(alpha_p);
    if (alpha_p < 0.0) slot(12) = -1.0 / std::sqrt(-alpha_p);
  }
  return 0;
}

}  // namespace tarvo

// QDIA: the momentum scan of the ring.
#include "ring/momentum_scan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/numbers.h"
#include "model/compression_records.h"
#include "model/constants.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int SCAN_TOO_LONG = 1500;  // " +++ error: the scan of N points needs more than ... slots"

// The chromaticities of every record (fields 9 and 10) from the tunes of their neighbours; a
// chromaticity needs all the tunes it is formed of (NO_VALUE otherwise), and a tune counts only
// where the closed orbit of its point was found (`orbit_found`, one per record).
void chromaticities(std::span<double> W, int n, double step, const std::vector<bool>& orbit_found) {
  auto field = [&](int r, int f) -> double& { return W[static_cast<std::size_t>(7 + 11 * (r - 1) + f - 1)]; };
  auto tune = [&](int r, int plane) {
    const double q = field(r, plane);
    return orbit_found[static_cast<std::size_t>(r - 1)] && q < NO_VALUE ? q : NO_VALUE;
  };
  auto known = [](double q) { return q < NO_VALUE; };
  auto ratio = [&](double a, double b, double d) { return known(a) && known(b) ? (b - a) / d : NO_VALUE; };
  for (int plane = 1; plane <= 2; ++plane) {
    const double Q1 = tune(1, plane), Q2 = tune(2, plane);
    field(1, 8 + plane) = ratio(Q1, Q2, (Q1 + Q2) * step * 0.5);
    for (int r = 2; r <= n - 1; ++r) {
      const double Q = tune(r, plane);
      field(r, 8 + plane) = known(Q) ? ratio(tune(r - 1, plane), tune(r + 1, plane), 2.0 * step * Q) : NO_VALUE;
    }
    const double Qa = tune(n - 1, plane), Qb = tune(n, plane);
    field(n, 8 + plane) = ratio(Qa, Qb, (Qa + Qb) * step * 0.5);
  }
}

// The momentum deviation at which the matrices of a line compressed by KOMP were made: that of the
// compression's start, or, for a line stored compressed, the start ray's.
double compression_deviation(const Program& p, const MomentumScanStore& s) {
  const CompressionStore& k = p.COMPRESSION_STORE;
  return k.valid ? k.saved_start[5] : s.start_ray[5];
}

// Whether point dp of the scan lies off that momentum. The matrices of the compressed line map the
// rays about the compression's reference trajectory: at another momentum they keep its focusing,
// so the tunes they give there are the on-momentum ones (or, through the kicks kept between them,
// an alias of the n-turn matrix), not the line's.
bool off_compression_momentum(double dp, double at) { return std::fabs(dp - at) > 1e-9; }

// The scan. `fresh_compaction`: every point computes the compaction coefficients of its transition
// gamma at its own momentum, also in a scan of at most two points, which otherwise takes them from
// an earlier periodic solution.
int scan(Program& p, double dp0, double step, int n, std::span<double> W, bool fresh_compaction);

}  // namespace

int scan_points(double first, double last, double step) {
  if (step == 0.0) return 1;
  const auto q = trunc_to_int((last - first) / step);
  if (!q || *q < 0) return 1;
  return *q + 1;
}

int QDIA(Program& p, double dp0, double step, int n, std::span<double> W) {
  const CalcControl& c = p.CALC_CONTROL;
  if (n == 2 && (c.COMPRESSION_STATE == 1 || c.COMPRESSION_STATE == 2)) {
    if (W.size() >= 17) W[15] = W[16] = NO_VALUE;
    return 0;
  }
  return scan(p, dp0, step, n, W, false);
}

int momentum_scan(Program& p, double dp0, double step, int n, std::span<double> W) {
  return scan(p, dp0, step, n, W, true);
}

namespace {

int scan(Program& p, double dp0, double step, int n, std::span<double> W, bool fresh_compaction) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  MomentumScanStore& s = p.RING_STATE.scan;
  auto slot = [&](int k) -> double& { return W[static_cast<std::size_t>(k - 1)]; };
  n = std::max(n, 1);
  if (static_cast<long long>(W.size()) < 27 + 11LL * n) return SCAN_TOO_LONG;

  s.start_ray = b.start_trajectory;
  s.start_dispersion = b.start_dispersion;
  s.dimension = c.CALC_DIMENSION;
  c.CALC_DIMENSION = 6;
  if (s.dimension != 6) mark_for_recalculation(c);

  slot(1) = dp0;
  slot(2) = dp0 + (n - 1) * step;
  slot(3) = step;
  b.start_trajectory[5] = dp0 + (n - 1) * step * 0.5;
  int count = 0;
  COSM(p, "S", W.subspan(7), count, s.stable_h, s.stable_v, static_cast<int>(W.size()) - 7);
  for (int k = 0; k < 4; ++k) {
    slot(4 + k) = slot(24 + k);
    s.start_dispersion[static_cast<std::size_t>(k)] = slot(24 + k);
  }

  const bool compressed = c.COMPRESSION_STATE == 1;
  s.compressed_points = 0;
  s.compressed_deviation = compressed ? compression_deviation(p, s) : 0.0;
  int m = 7;
  s.deviation = dp0;
  std::vector<bool> orbit_found(static_cast<std::size_t>(n), false);
  for (int r = 1; r <= n; ++r) {
    s.point = r;
    auto& X = b.start_trajectory;
    for (int k = 0; k < 4; ++k) X[static_cast<std::size_t>(k)] = s.deviation * s.start_dispersion[static_cast<std::size_t>(k)];
    X[4] = 0.0;
    X[5] = s.deviation;
    m += 11;
    CLORB(p, s.orbit_status);
    orbit_found[static_cast<std::size_t>(r - 1)] = s.orbit_status <= 0;
    COSM(p, n <= 2 && !fresh_compaction ? "S" : "K", W.subspan(static_cast<std::size_t>(m)), count, s.stable_h, s.stable_v,
         static_cast<int>(W.size()) - m);
    slot(m - 10) = slot(m + 5);
    slot(m - 9) = slot(m + 11);
    if (compressed && off_compression_momentum(X[5], s.compressed_deviation)) {
      slot(m - 10) = slot(m - 9) = NO_VALUE;
      s.compressed_points += 1;
    }
    for (int k = 0; k < 4; ++k) slot(m - 8 + k) = X[static_cast<std::size_t>(k)];
    slot(m - 4) = X[5];
    // Transition gamma exists only for a ring that is stable in both planes.
    slot(m - 3) = s.stable_h == 1 && s.stable_v == 1 ? slot(m + 12) : NO_VALUE;
    slot(m) = b.running_trajectory[4];
    s.deviation += step;
  }
  if (n >= 2) chromaticities(W, n, step, orbit_found);

  c.CALC_DIMENSION = s.dimension;
  b.start_trajectory = s.start_ray;
  b.start_dispersion = s.start_dispersion;
  s.last_slot = 7 + 11 * n;
  MATRIX(p);
  return 0;
}

}  // namespace

}  // namespace tarvo

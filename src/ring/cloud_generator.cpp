// PUNGEN_WO: the particle-cloud generator.
#include "ring/cloud_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "ring/cloud_allocation.h"
#include "ring/cloud_positions.h"
#include "ring/particle_sets.h"
#include "ring/ring_services.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

constexpr double PI = std::numbers::pi;
constexpr int REPORT_CREATED = 1502;       // " Wolke (" n ") erzeugt: Z=" ...
constexpr int REPORT_MODIFIED = 1503;      // " Wolke (" n ") modifiziert: Z=" ...
constexpr int ALLOCATION_MESSAGE = 1504;   // " +++ Fehler beim Aufruf des Regengottes"
constexpr int NEEDS_A_PAIR = 1505;         // distributions 3 and 6 need a coordinate pair
constexpr int NO_ELLIPSE = 1506;           // a zero width of the start or end ellipse

// The placement of a unit point (u, v) on the ellipse of σ in the coordinate pair (a, b).
struct Pair {
  int a = 1, b = 2;   // coordinates 1..6
  double k = 0.0;     // σab/σaa
  // wa = √σaa and wb = √(σbb − σab²/σaa), the width of b left beside its correlation with a. For
  // example, σaa 4, σab 2 and σbb 5 give k 0.5, wa 2 and wb 2, so the unit point (1,0) lands at a
  // +2, b +1.
  double wa = 0.0, wb = 0.0;
};

Pair pair_of(const BeamState& bs, int planes) {
  // The two plane digits are each clamped to 1..6 and then sorted, so 43 gives a = 3 and b = 4.
  int i = std::clamp(planes / 10, 1, 6), j = std::clamp(planes % 10, 1, 6);
  Pair q;
  q.a = std::min(i, j);
  q.b = std::max(i, j);
  const double saa = bs.S(q.a, q.a), sab = bs.S(q.a, q.b), sbb = bs.S(q.b, q.b);
  q.k = saa != 0.0 ? sab / saa : 0.0;
  q.wa = std::sqrt(std::max(saa, 0.0));
  q.wb = std::sqrt(std::max(sbb - q.k * sab, 0.0));
  return q;
}

double random_sign(Program& p) { return 2.0 * static_cast<double>(RANDOM_(p, 0)) - 1.0; }

struct Generator {
  Program& p;
  int N;
  int planes;
  std::array<double, 6> V;
  CloudParticle& at(int r) { return p.CLOUD_STORE.at(1, r); }
  void place(int r, const Pair& q, double u, double v) {
    auto& x = at(r).x;
    x[static_cast<std::size_t>(q.a - 1)] = V[static_cast<std::size_t>(q.a - 1)] + q.wa * u;
    x[static_cast<std::size_t>(q.b - 1)] = V[static_cast<std::size_t>(q.b - 1)] + q.k * q.wa * u + q.wb * v;
  }
};

bool four_dimensional(int planes) { return planes == 1234 || planes == 123400; }

void on_reference(Generator& g, const Pair& q) {
  for (int r = 1; r <= g.N; ++r) {
    auto& x = g.at(r).x;
    // 1234 sets x, x′, y and y′ and leaves coordinates 5 and 6 as they are; 123400 copies all six;
    // a coordinate pair sets only its two.
    if (g.planes == 1234)
      std::copy(g.V.begin(), g.V.begin() + 4, x.begin());
    else if (g.planes == 123400)
      x = g.V;
    else
      g.place(r, q, 0.0, 0.0);
  }
}

void outline(Generator& g, const Pair& q, int H) {
  // With H 0, N points sit at equal angles 2π/N on the ellipse; N = 4 gives (1,0), (0,1), (−1,0)
  // and (0,−1).
  if (H == 0) {
    for (int r = 1; r <= g.N; ++r) {
      const double phi = (r - 1) * 2.0 * PI / g.N;
      g.place(r, q, std::cos(phi), std::sin(phi));
    }
    return;
  }
  if (H != 1) return;
  // With H 1, points trace the outline of the unit square, four per round with one on each side,
  // stepping by h = 2/m where m = ⌈N/4⌉; N = 8 gives the corners, then the side midpoints. Any
  // other H places nothing.
  const int m = (g.N + 3) / 4;
  const double h = 2.0 / m;
  int r = 0;
  for (double s = 1.0; r < g.N; s -= h) {
    const double points[4][2] = {{s, 1.0}, {-1.0, s}, {-s, -1.0}, {1.0, -s}};
    for (const auto& uv : points) {
      if (r == g.N) break;
      g.place(++r, q, uv[0], uv[1]);
    }
  }
}

void uniform(Generator& g, const Pair& q, int H, int dist, int seed) {
  Program& p = g.p;
  // A negative seed passes the configured seed to RANDOM_, a positive seed passes itself, and 0
  // passes none.
  if (seed < 0) RANDOM_(p, p.CALC_CONTROL.RANDOM_SEED);
  if (seed > 0) RANDOM_(p, seed);
  if (!four_dimensional(g.planes)) {
    for (int r = 1; r <= g.N; ++r) {
      double r1 = 0.0, r2 = 0.0;
      for (;;) {
        r1 = random_sign(p);
        r2 = random_sign(p);
        // Points are drawn in the square and kept only inside the unit disc, which about 79% pass;
        // H 3 and above keep the whole square.
        if (H >= 3 || r1 * r1 + r2 * r2 <= 1.0) break;
      }
      // H 1 redraws u freely after the disc draw, and H 2 redraws v.
      if (H == 1) r1 = random_sign(p);
      if (H == 2) r2 = random_sign(p);
      g.place(r, q, r1, r2);
    }
    return;
  }
  const BeamState& b = p.BEAM_STATE;
  const double k12 = b.S(1, 2) / b.S(1, 1), k34 = b.S(3, 4) / b.S(3, 3);
  const std::array<double, 4> G = {std::sqrt(b.S(1, 1)), std::sqrt(std::max(b.S(2, 2) - k12 * b.S(1, 2), 0.0)),
                                   std::sqrt(b.S(3, 3)), std::sqrt(std::max(b.S(4, 4) - k34 * b.S(3, 4), 0.0))};
  std::array<int, 4> flags{};
  if (dist >= 1000 && dist <= 9999)
    for (int j = 0; j < 4; ++j) flags[static_cast<std::size_t>(j)] = dist / static_cast<int>(std::pow(10, 3 - j)) % 10;
  for (int r = 1; r <= g.N; ++r) {
    std::array<double, 4> d{};
    for (;;) {
      double sum = 0.0;
      for (double& v : d) {
        v = random_sign(p);
        sum += v * v;
      }
      // This is rejection in four dimensions: about 31% of the hypercube lies inside the unit
      // ball.
      if (sum <= 1.0) break;
    }
    auto& x = g.at(r).x;
    x[0] = g.V[0] + G[0] * d[0];
    x[1] = g.V[1] + k12 * G[0] * d[0] + G[1] * d[1];
    x[2] = g.V[2] + G[2] * d[2];
    x[3] = g.V[3] + k34 * G[2] * d[2] + G[3] * d[3];
    if (g.planes == 123400) {
      x[4] = g.V[4];
      x[5] = g.V[5];
    }
    for (std::size_t j = 0; j < 4; ++j)
      if (flags[j] == 2) x[j] = random_sign(p) * G[j];
  }
}

void line_through_centre(Generator& g, const Pair& q, double degrees) {
  const double phi = degrees * PI / 180.0;
  const double Pa = q.wa * std::cos(phi), Pb = q.k * q.wa * std::cos(phi) + q.wb * std::sin(phi);
  for (int r = 1; r <= g.N; ++r) {
    // t runs from 0 to 2, so the points go from −P to +P through the centre; with one particle t
    // is 0 and it sits at −P.
    const double t = g.N > 1 ? (r - 1) * 2.0 / (g.N - 1) : 0.0;
    auto& x = g.at(r).x;
    x[static_cast<std::size_t>(q.a - 1)] = g.V[static_cast<std::size_t>(q.a - 1)] - Pa + t * Pa;
    x[static_cast<std::size_t>(q.b - 1)] = g.V[static_cast<std::size_t>(q.b - 1)] - Pb + t * Pb;
  }
}

void ring(Generator& g, const std::vector<std::array<double, 4>>& q) {
  for (int r = 1; r <= g.N && r <= static_cast<int>(q.size()); ++r)
    for (std::size_t i = 0; i < 4; ++i) g.at(r).x[i] = g.V[i] + q[static_cast<std::size_t>(r - 1)][i];
}

// The points of the particle sets, each as the next particle, in stored order; sets whose values
// name no coordinate pair (more than six or an odd number of values, a plane digit outside 1..5)
// are passed over.
void from_particle_sets(Generator& g) {
  Program& p = g.p;
  ParticleSetArea area(p.RESULT_BUFFER);
  if (area.fill() <= 0 || !area.tagged()) return;
  const int kept = area.current();
  int r = 0;
  for (int S = 1; S < area.fill() && S <= PARTICLE_SLOTS - 3;) {
    area.set_current(S);
    const std::array<int, 8> h = area.header(S);
    // The header gives n points of W values each, and C packs one plane digit per pair, hundreds
    // first: W 4 with C 130 gives digits 1 and 3, so the values go to x, x′, y and y′.
    const int n = h[0], W = h[4], C = h[5];
    if (n < 0 || W < 0) break;
    std::array<int, 6> F{};
    bool valid = W <= 6 && W % 2 == 0;
    for (int m = 1; m <= W && valid; m += 2) {
      const int digit = (C / (m == 1 ? 100 : m == 3 ? 10 : 1)) % 10;
      valid = digit >= 1 && digit <= 5;
      F[static_cast<std::size_t>(m - 1)] = digit;
      F[static_cast<std::size_t>(m)] = digit + 1;
    }
    for (int i = 0; valid && i < n && r < g.N; ++i) {
      auto& x = g.at(++r).x;
      for (int m = 1; m <= W; ++m)
        x[static_cast<std::size_t>(F[static_cast<std::size_t>(m - 1)] - 1)] = area.value(S + 4 + i * W + m - 1);
    }
    S += 4 + n * W;
  }
  area.set_current(kept);
}

void grid(Generator& g, const Pair& q, int rows, int per_row) {
  for (int i = 1; i <= rows; ++i) {
    // The grid is aligned with the axes over ±wa and ±wb, with no correlation term; rows = 3 gives
    // A = −wa, 0 and +wa, and a single row sits at −wa.
    const double A = -q.wa + (i - 1) * 2.0 * q.wa / std::max(1, rows - 1);
    for (int j = 1; j <= per_row; ++j) {
      const double B = -q.wb + (j - 1) * 2.0 * q.wb / std::max(1, per_row - 1);
      auto& x = g.at((i - 1) * per_row + j).x;
      x[static_cast<std::size_t>(q.a - 1)] = g.V[static_cast<std::size_t>(q.a - 1)] + A;
      x[static_cast<std::size_t>(q.b - 1)] = g.V[static_cast<std::size_t>(q.b - 1)] + B;
    }
  }
}

void momentum_fan(Generator& g) {
  Program& p = g.p;
  auto& V = p.BEAM_STATE.start_trajectory;
  const std::array<double, 6> kept = V;
  // N is odd here: count 4 gives N 5 and half 2; with √σ66 = 0.002 the step is 0.001, and the
  // momentum offsets are 0, 0.001, 0.002, −0.001 and −0.002.
  const int half = g.N / 2;
  const double w = std::sqrt(std::max(p.BEAM_STATE.S(6, 6), 0.0));
  const double s = half > 0 ? w / half : 0.0;
  int status = 0;
  V.fill(0.0);
  for (int r = 1; r <= half + 1; ++r) {
    // V is zeroed only at the start of each half, so each closed-orbit search starts from the
    // orbit found for the previous momentum; CLORB's status is not checked.
    CLORB(p, status);
    g.at(r).x = V;
    V[5] += s;
  }
  V.fill(0.0);
  V[5] = -s;
  for (int r = half + 2; r <= g.N; ++r) {
    CLORB(p, status);
    g.at(r).x = V;
    V[5] -= s;
  }
  V = kept;
}

}  // namespace

bool xy_ring_offsets(Program& p, bool start, int n, std::vector<std::array<double, 4>>& offsets) {
  CalcControl& c = p.CALC_CONTROL;
  Matrix6 M = Matrix6::identity();
  Matrix6 S;
  // At the start, the ring points are used as they are; otherwise they are points of the end
  // beam's x–y ellipse, mapped back through the inverse of the cumulative matrix's transverse
  // block.
  if (start) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) S(i, j) = p.BEAM_STATE.S(i, j);
  } else {
    const int mode = c.CALCULATION_MODE;
    // The end beam needs an ellipse run, so the mode is switched to 0 for it and back afterwards,
    // with the start values reloaded and the matrices marked stale each time.
    if (mode != 0) {
      c.CALCULATION_MODE = 0;
      EKEL_START(p);
      c.MATRICES_STALE = true;
    }
    if (c.MATRICES_STALE || c.RESULTS_STALE) MATRIX(p);
    M = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    S = p.TRANSFER_MATRICES.CURRENT_BEAM;
    if (mode != 0) {
      c.CALCULATION_MODE = mode;
      EKEL_START(p);
      c.MATRICES_STALE = true;
    }
    if (invert_block(M, 4) == 0.0) return false;
  }
  if (!(S(1, 1) > 0.0) || !(S(3, 3) > 0.0)) return false;
  const double k = S(1, 3) / S(1, 1), wa = std::sqrt(S(1, 1)), wb = std::sqrt(std::max(S(3, 3) - k * S(1, 3), 0.0));
  const double k1 = S(1, 2) / S(1, 1), k2 = S(3, 4) / S(3, 3);
  offsets.assign(static_cast<std::size_t>(std::max(n, 0)), {});
  for (int r = 1; r <= n; ++r) {
    const double phi = (r - 1) * 2.0 * PI / n;
    const double u = wa * std::cos(phi), v = k * u + wb * std::sin(phi);
    // Each point lies on the x–y ellipse, with slopes x′ = (σ12/σ11)·x and y′ = (σ34/σ33)·y taken
    // from each plane's correlation.
    const std::array<double, 4> q = {u, k1 * u, v, k2 * v};
    auto& x = offsets[static_cast<std::size_t>(r - 1)];
    for (int i = 1; i <= 4; ++i) {
      double s = 0.0;
      for (int j = 1; j <= 4; ++j) s += M(i, j) * q[static_cast<std::size_t>(j - 1)];
      x[static_cast<std::size_t>(i - 1)] = start ? q[static_cast<std::size_t>(i - 1)] : s;
    }
  }
  return true;
}

void PUNGEN_WO(Program& p, int seed, int count, int planes, int dist, double param) {
  // The last digit of dist picks the distribution D and the rest is H, so dist 12 is a uniform
  // fill (D 2) with H 1.
  int D = dist % 10;
  const int H = dist / 10;
  BeamState& b = p.BEAM_STATE;
  CalcControl& c = p.CALC_CONTROL;
  int N = count;
  int per_row = 0, rows = 0;
  if (D == 6) {
    // For the grid, count 10 with param 3 gives 3 per row, 3 rows and N 9.
    const int k = std::max(1, static_cast<int>(std::clamp(param, -1e9, 1e9)));
    per_row = std::clamp(count / k, 1, std::max(count, 1));
    rows = std::max(1, count / per_row);
    N = per_row * rows;
  } else if (D == 5) {
    N = PURZEL(p);
  } else if (D == 7) {
    // The momentum fan takes an odd count and is laid out in the momentum pair 5–6.
    N = 2 * (count / 2) + 1;
    planes = 56;
  }
  if (planes != 0 && four_dimensional(planes) && (D == 3 || D == 6)) {
    ERRMESS(p, NEEDS_A_PAIR);
    return;
  }
  if ((D == 1 || D == 2) && four_dimensional(planes) && (!(b.S(1, 1) > 0.0) || !(b.S(3, 3) > 0.0))) {
    ERRMESS(p, NO_ELLIPSE);
    return;
  }
  // The ring needs an x–y ellipse with width in both planes; without one the cloud is kept.
  const bool modify = planes == 0 || dist < 0;
  std::vector<std::array<double, 4>> ring_offsets;
  if (!modify && D == 4 && !xy_ring_offsets(p, static_cast<int>(std::clamp(param, -1e9, 1e9)) == 1, N, ring_offsets)) {
    ERRMESS(p, NO_ELLIPSE);
    return;
  }
  // A count of 0, or the present count, leaves the store as it is, and this is how a modify call
  // keeps its cloud.
  N = REGENGOTT(p, N, 0);
  if (N == 0) {
    ERRMESS(p, ALLOCATION_MESSAGE);
    return;
  }
  Generator g{p, N, planes, b.start_trajectory};
  if (modify) {
    g.N = N = p.CLOUD_STORE.count;
    // Where cloud_offsets holds, the stored offsets become positions here and are turned back at
    // the end, so the changes below act on positions.
    if (cloud_offsets(p)) cloud_to_positions(p.CLOUD_STORE, 1);
  } else {
    if (four_dimensional(planes) && D == 1) D = 2;
    const Pair q = four_dimensional(planes) ? Pair{} : pair_of(b, planes);
    g.at(0).x = g.V;
    switch (D) {
      case 0: on_reference(g, q); break;
      case 1: outline(g, q, H); break;
      case 2: uniform(g, q, H, dist, seed); break;
      case 3: line_through_centre(g, q, param); break;
      case 4: ring(g, ring_offsets); break;
      case 5: from_particle_sets(g); break;
      case 6: grid(g, q, rows, per_row); break;
      case 7: momentum_fan(g); break;
      default: break;
    }
  }
  const ParticleRecord& species = c.SEPARATE_PARTICLE ? b.beam_particle_record : b.reference_record;
  // e shifts every particle's momentum coordinate so that record 0 takes the species' relative
  // momentum: record 0 at 0.001 with the species at 0.003 gives e 0.002, and a particle at 0.0015
  // ends at 0.0035.
  const double e = c.SEPARATE_PARTICLE ? species[PR_REL_MOMENTUM] - g.at(0).x[5] : 0.0;
  // Record 0 is included, so the reference particle carries the species too.
  for (int r = 0; r <= N; ++r) {
    CloudParticle& q = g.at(r);
    q.first_value = species[PR_SPARE];
    q.charge_state = species[PR_CHARGE];
    q.mass_number = species[PR_MASS_NUMBER];
    q.energy = species[PR_ENERGY];
    if (c.SEPARATE_PARTICLE) q.x[5] += e;
    q.mark = q.link = q.status = 0;
  }
  if (cloud_offsets(p)) cloud_to_offsets(p.CLOUD_STORE, 1);
  p.CLOUD_COUNTS.start_time = b.start_time;
  c.CLOUD_STALE = true;
  const CloudParticle& r0 = g.at(0);
  show_message(p, modify ? REPORT_MODIFIED : REPORT_CREATED,
               {p.CLOUD_STORE.count, r0.first_value, r0.charge_state, r0.mass_number, r0.energy / 1e6, r0.x[5]}, 1);
}

}  // namespace tarvo

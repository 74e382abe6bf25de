// The numerical higher-order coefficients are the Taylor coefficients of the line's map, whatever
// the start beam: against the textbook map of thin kicks between drifts, whose fourth-order terms
// corrupt differences taken over the beam's half-widths, and against the Taylor coefficients of
// an independent tracker (exact_bend_tracker.h) through a line of quadrupoles, a sextupole, a bend
// to the left and a vertical bend; and the drift's T566 from l = L·(1 − β0/β).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "optics/exact_bend_tracker.h"
#include "optics/optics_line.h"
#include "ring/higher_order_coefficients.h"

namespace tarvo::testing {
namespace {

constexpr double PI = std::numbers::pi;

struct Coefficients : OpticsLine {
  Coefficients() { c.CALC_DIMENSION = 6; }
  // A start beam of the emittances (mm·mrad) and the half-widths x = y (mm) and dp/p.
  void beam(double emittance, double half_width, double dp) {
    b.S(6, 7) = dp * dp;
    start_beam(emittance, emittance, half_width * half_width, half_width * half_width);
  }
};

// Drift L1, a thin sextupole k3 and decapole k5 at one place, drift L2: with u = x + L1·x',
// v = y + L1·y' at the kicks,
//   x_end = x + (L1 + L2)·x' + L2·(k3·(u² − v²) + k5·(u⁴ − 6u²v² + v⁴)),
//   y_end = y + (L1 + L2)·y' − L2·(2k3·u·v + 4k5·(u³v − u·v³)).
// The second-order coefficients are the sextupole's alone (a mixed term counts half); differences
// over a beam of 5 mm would add k5·L2·(5 mm)² ≈ 1 % to T111.
TEST_F(Coefficients, SecondOrderIsTheTaylorCoefficientWhateverTheBeam) {
  constexpr double L1 = 400.0, L2 = 900.0, k3 = 2e-6, k5 = 1e-9;
  drift(L1);
  add(21, 0.0, k3, 3);
  add(21, 0.0, k5, 5);
  drift(L2);
  c.CALC_ORDER = 5;  // the decapole acts
  struct Case {
    int i, j, k;
    double T;
  };
  const Case cases[] = {
      {1, 1, 1, L2 * k3},           {1, 1, 2, L2 * k3 * L1},  {1, 2, 2, L2 * k3 * L1 * L1}, {1, 3, 3, -L2 * k3},
      {1, 4, 4, -L2 * k3 * L1 * L1}, {2, 1, 1, k3},            {2, 3, 4, -k3 * L1},          {3, 1, 3, -L2 * k3},
      {3, 2, 4, -L2 * k3 * L1 * L1}, {4, 1, 3, -k3},           {1, 1, 3, 0.0},               {1, 1, 6, 0.0},
  };
  for (const auto& [emittance, half_width, dp] : {std::array{20.0, 5.0, 3e-3}, std::array{1e-4, 0.01, 1e-6}}) {
    SCOPED_TRACE(::testing::Message() << "beam of " << half_width << " mm");
    beam(emittance, half_width, dp);
    VARUS(p);
    for (const Case& t : cases)
      EXPECT_NEAR(TIJK(p, t.i, t.j, t.k), t.T, 1e-9 * std::fabs(L2 * k3 * L1 * L1) + 1e-8 * std::fabs(t.T))
          << "T" << t.i << t.j << t.k;
  }
}

// D, QF, D, a bend of 20° to the left (ρ = −1.5 m), D, a sextupole, D, a vertical bend of 15°
// (ρ = 2 m), D, QD, D, with exact dipoles; the tracker's Taylor coefficients by central
// differences of steps h and h/2 combined by Richardson's rule.
struct TrackedLine : Coefficients {
  static constexpr double KQ = 0.0015, LQ = 300.0, K3 = 5e-6;
  TrackedLine() {
    p.RUN_FLAGS.EXACT_DIPOLE = true;
    drift(500.0);
    quad(-KQ, LQ);
    drift(400.0);
    dipole(-20.0, -1500.0);
    drift(300.0);
    add(21, 0.0, K3, 3);
    drift(300.0);
    add(6, 15.0, 2000.0);
    drift(400.0);
    quad(KQ, LQ);
    drift(500.0);
  }
  static Ray mirrored(Ray r) {
    r[0] = -r[0];
    r[1] = -r[1];
    return r;
  }
  static Ray swapped(const Ray& r) { return {r[2], r[3], r[0], r[1], r[4]}; }
  static Ray track(Ray r) {
    r = straight(r, 500.0);
    r = thick_quadrupole(r, -KQ, LQ);
    r = straight(r, 400.0);
    r = mirrored(exact_bend(mirrored(r), 20.0 * PI / 180.0, 1500.0));
    r = straight(r, 300.0);
    const double k = K3 / (1.0 + r[4]);  // the sextupole follows the momentum
    const double x = r[0], y = r[2];
    r[1] += k * (x * x - y * y);
    r[3] -= 2.0 * k * x * y;
    r = straight(r, 300.0);
    r = swapped(exact_bend(swapped(r), 15.0 * PI / 180.0, 2000.0));
    r = straight(r, 400.0);
    r = thick_quadrupole(r, KQ, LQ);
    return straight(r, 500.0);
  }
  // T_ijk of the tracker, coordinates 1..4 and 6 (the tracker's 5th value is dp/p).
  static double taylor(int i, int j, int k) {
    const auto slot = [](int m) { return static_cast<std::size_t>(m == 6 ? 4 : m - 1); };
    const double step[7] = {0.0, 0.2, 2e-4, 0.2, 2e-4, 0.0, 2e-4};
    auto at = [&](double h, double sj, double sk) {
      Ray r{};
      r[slot(j)] += sj * h * step[j];
      r[slot(k)] += sk * h * step[k];
      return track(r)[slot(i)];
    };
    auto difference = [&](double h) {
      if (j == k) return (at(h, 1, 0) + at(h, -1, 0) - 2.0 * at(h, 0, 0)) / (2.0 * h * h * step[j] * step[j]);
      return (at(h, 1, 1) - at(h, 1, -1) - at(h, -1, 1) + at(h, -1, -1)) / (8.0 * h * h * step[j] * step[k]);
    };
    return (4.0 * difference(0.5) - difference(1.0)) / 3.0;
  }
};

TEST_F(TrackedLine, SecondOrderIsTheTrackersTaylorCoefficientWhateverTheBeam) {
  VARUS(p);
  const int coordinates[] = {1, 2, 3, 4, 6};
  const double unit[7] = {0.0, 1e-3, 1.0, 1e-3, 1.0, 0.0, 1.0};  // m or rad per program unit
  beam(20.0, 5.0, 3e-3);
  std::array<double, 4 * 15> wide{};
  std::size_t n = 0;
  for (int i = 1; i <= 4; ++i)
    for (int a = 0; a < 5; ++a)
      for (int e = a; e < 5; ++e, ++n) {
        const int j = coordinates[a], k = coordinates[e];
        SCOPED_TRACE(::testing::Message() << "T" << i << j << k);
        wide[n] = TIJK(p, i, j, k);
        // In metres and radians, where the coefficients are of order 1.
        const double scale = unit[i] / (unit[j] * unit[k]);
        const double T = taylor(i, j, k);
        EXPECT_NEAR(wide[n] * scale, T * scale, 1e-7 + 1e-5 * std::fabs(T * scale));
      }
  beam(1e-4, 0.01, 1e-6);
  n = 0;
  for (int i = 1; i <= 4; ++i)
    for (int a = 0; a < 5; ++a)
      for (int e = a; e < 5; ++e, ++n) EXPECT_EQ(TIJK(p, i, coordinates[a], coordinates[e]), wide[n]);
}

// The drift's time of flight, l = L·(1 − β0/β) with βγ = β0γ0·(1 + δ): l = L·(δ/γ0² − δ²·(3 −
// 1/γ0²)/(2γ0²) + ...), so T566 = −L·(3 − 1/γ0²)/(2γ0²), −9564 mm for 10 m at β0 = 0.284.
TEST_F(Coefficients, DriftsT566IsThatOfTheTimeOfFlight) {
  b.velocity = 28.4;
  drift(10000.0);
  beam(10.0, 3.0, 1e-3);
  VARUS(p);
  const double inv_gamma_sq = 1.0 - 0.284 * 0.284;
  const double T566 = -10000.0 * (3.0 - inv_gamma_sq) * inv_gamma_sq / 2.0;
  EXPECT_NEAR(T566, -9564.19, 0.01);
  EXPECT_NEAR(TIJK(p, 5, 6, 6), T566, 1e-5 * std::fabs(T566));
}

}  // namespace
}  // namespace tarvo::testing

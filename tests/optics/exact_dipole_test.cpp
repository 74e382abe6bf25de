// The exact dipole trajectory off the reference: the first-order matrix of a sector dipole for a
// ray of another momentum against the textbook expressions of the circle through a sector, the
// matrix of any ray against the differences of an exact tracker written from the geometry, slices,
// stops and pieces against the whole magnet, and the second-order terms that a slope out of the
// bending plane gives (the ray's helix has the smaller projected radius ρ·cos λ).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "optics/exact_bend_tracker.h"
#include "ring/higher_order_coefficients.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double RHO = 1000.0;  // mm
constexpr double DEGREES = 30.0;

using ExactDipole = OpticsLine;

// The first-order matrix of a sector dipole (angle Θ, radius ρ, square faces) about the ray of
// momentum deviation δ that enters on the reference. Its circle of radius R = ρ(1 + δ) has its
// centre at −ρδ from the magnet's centre on the entrance face; it meets the exit face at
// t = −ρδ·cos Θ + W, W = sqrt(R² − (ρδ·sin Θ)²), and leaves it at the angle ε, sin ε = ρδ·sin Θ/R.
// A neighbouring ray (offset x, slope a) has its centre at C = (ρ + x − R cos a, R sin a), and
// differentiating t = C·u + sqrt(R² − (C·f)²) and sin ε = C·f/R (u, f the exit face's radial and
// forward directions) at x = a = 0 gives R11, R12, R21 and R22. The other plane is a drift over
// the ray's arc R·(Θ − ε), followed by the exit face's edge focusing tan ε/R (per cos ε of the
// slope's conversion).
struct OffMomentumMatrix {
  double R11, R12, R21, R22, R33, R34, R43;
};
OffMomentumMatrix textbook_sector(double theta, double rho, double delta) {
  const double R = rho * (1.0 + delta);
  const double W = std::sqrt(R * R - std::pow(rho * delta * std::sin(theta), 2));
  const double ce = W / R;
  const double eps = std::asin(rho * delta * std::sin(theta) / R);
  OffMomentumMatrix m{};
  m.R11 = std::cos(theta) + rho * delta * std::pow(std::sin(theta), 2) / W;
  m.R12 = R * std::sin(theta) - rho * delta * R * std::sin(theta) * std::cos(theta) / W;
  m.R21 = -std::sin(theta) / (R * ce * ce * ce);
  m.R22 = std::cos(theta) / (ce * ce * ce);
  m.R33 = 1.0;
  m.R34 = R * (theta - eps);
  m.R43 = std::tan(eps) / (R * ce);
  return m;
}

TEST_F(ExactDipole, OffMomentumMatrixOfASectorDipoleIsTheTextbookOne) {
  c.CALC_DIMENSION = 6;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  struct Case {
    int type;
    double sign;  // −1: the dipole bends to the negative side
  };
  const int element = dipole(DEGREES, RHO);
  for (const Case k : {Case{5, 1.0}, Case{5, -1.0}, Case{6, 1.0}}) {
    table.type(element) = k.type;
    table.param(element, 4) = k.sign * DEGREES;
    table.param(element, 5) = k.sign * RHO;
    const int u = k.type == 5 ? 1 : 3, v = 4 - u;  // bending and other plane
    for (const double delta : {-0.02, 0.0005, 0.03}) {
      SCOPED_TRACE(::testing::Message() << "type " << k.type << ", sign " << k.sign << ", dp/p " << delta);
      b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, delta};
      ASSERT_EQ(run(), 0);
      const OffMomentumMatrix m = textbook_sector(DEGREES * PI / 180.0, RHO, delta);
      EXPECT_NEAR(R()(u, u), m.R11, 1e-10);
      EXPECT_NEAR(R()(u, u + 1), m.R12, 1e-10 * RHO);
      EXPECT_NEAR(R()(u + 1, u), m.R21, 1e-10 / RHO);
      EXPECT_NEAR(R()(u + 1, u + 1), m.R22, 1e-10);
      EXPECT_NEAR(R()(v, v), m.R33, 1e-12);
      EXPECT_NEAR(R()(v, v + 1), m.R34, 1e-9);
      EXPECT_NEAR(R()(v + 1, v), m.R43, 1e-10 / RHO * std::fabs(delta));
      EXPECT_EQ(R()(u, v), 0.0);
    }
  }
}

// The line D1, pole face β1, dipole, pole face β2, D2 (no pole face element where β is 0).
struct BendLine : OpticsLine {
  static constexpr double L1 = 300.0, L2 = 300.0;
  double beta1 = 0.0, beta2 = 0.0;  // degrees
  void build(double b1, double b2) {
    beta1 = b1;
    beta2 = b2;
    drift(L1);
    if (b1 != 0.0) add(7, b1, RHO);
    dipole(DEGREES, RHO);
    if (b2 != 0.0) add(7, b2);
    drift(L2);
    VARUS(p);
  }
  Ray track(const Ray& r) const {
    const double t = DEGREES * PI / 180.0;
    return straight(exact_bend(straight(r, L1), t, RHO, beta1 * PI / 180.0, beta2 * PI / 180.0), L2);
  }
};

struct ExactBendLine : BendLine {
  ExactBendLine() {
    c.CALC_DIMENSION = 6;
    p.RUN_FLAGS.EXACT_DIPOLE = true;
  }
};

// For rays off the reference in both planes and in momentum, with square faces and with pole
// faces, the engine's end ray is the tracker's; for rays without a pitch in the body its matrix is
// the tracker's Jacobian (the pitch's own derivatives are terms of higher order).
TEST_F(ExactBendLine, MatrixIsTheJacobianOfTheExactMap) {
  struct Case {
    double beta1, beta2;
    Ray ray;
    bool jacobian;
  };
  const Case cases[] = {
      {0.0, 0.0, {3.0, 0.004, 0.0, 0.0, 0.0}, true},       {0.0, 0.0, {-2.0, -0.003, 1.5, 0.0, 0.01}, true},
      {0.0, 0.0, {-2.0, -0.003, 1.5, 0.002, 0.01}, false}, {0.0, 0.0, {0.0, 0.0, 2.0, 0.02, -0.005}, false},
      {10.0, 15.0, {3.0, 0.004, 0.0, 0.0, 0.008}, true},   {10.0, 15.0, {3.0, 0.004, 1.0, -0.003, 0.008}, false},
      {-8.0, 0.0, {-1.0, 0.002, 0.0, 0.0, 0.0}, true},     {0.0, 12.0, {1.0, -0.005, -0.5, 0.0, -0.01}, true},
  };
  for (const Case& k : cases) {
    table.count = 1;
    build(k.beta1, k.beta2);
    SCOPED_TRACE(::testing::Message() << "faces " << k.beta1 << ", " << k.beta2 << ", ray " << k.ray[0] << " "
                                      << k.ray[1] << " " << k.ray[2] << " " << k.ray[3] << " " << k.ray[4]);
    b.start_trajectory = {k.ray[0], k.ray[1], k.ray[2], k.ray[3], 0.0, k.ray[4]};
    ASSERT_EQ(MATRIX(p), 0);
    const Ray end = track(k.ray);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(b.running_trajectory[i], end[i], 1e-9) << "coordinate " << i + 1;
    if (!k.jacobian) continue;
    const auto J = jacobian([&](const Ray& r) { return track(r); }, k.ray);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        // The engine's matrix leaves the two planes uncoupled; the tracker couples them through
        // the pitch, in second order.
        if ((i <= 2) != (j <= 2)) continue;
        const double scale = (i % 2 == 1 ? 1.0 : 1e-3) * (j % 2 == 1 ? 1.0 : 1e3);
        EXPECT_NEAR(R()(i, j), J[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 2e-8 * scale)
            << "R" << i << j;
      }
  }
}

// Slices (request mode 3), stops after every slice (request mode 5) and pieces between embedded
// multipoles of strength 0 give the matrix and the end ray of the whole magnet: its ends act once.
TEST_F(ExactDipole, SlicesStopsAndPiecesGiveTheWholeMagnet) {
  c.CALC_DIMENSION = 6;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  dipole(DEGREES, RHO);
  drift(100.0);
  VARUS(p);
  b.start_trajectory = {2.0, 0.003, 1.0, 0.002, 0.0, 0.01};
  ASSERT_EQ(MATRIX(p), 0);
  const Matrix6 whole = R();
  const auto end = b.running_trajectory;
  auto expect_whole = [&](const char* what) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j)
        EXPECT_NEAR(R()(i, j), whole(i, j), 1e-11 * (1.0 + std::fabs(whole(i, j)))) << what << " R" << i << j;
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.running_trajectory[k], end[k], 1e-10) << what << " X" << k + 1;
  };
  c.REQUEST_MODE = 3;
  ASSERT_EQ(MATRIX(p), 0);
  expect_whole("six slices");
  c.REQUEST_MODE = 5;
  c.RUN_LIMIT = 0;
  MATRIX(p);
  for (int guard = 0; guard < 40 && p.ENGINE_RUN_STATE.RESUME_STATE != 0; ++guard) MATRIX(p);
  c.REQUEST_MODE = 0;
  expect_whole("stops in every slice");
  // Three pieces with two rounds of kicks of an attached sextupole of strength 0 between them.
  table.count = 1;
  add(21, 0.0, 0.0, -3);
  const int cut = dipole(DEGREES, RHO);
  table.subtype(cut) = 3;
  drift(100.0);
  VARUS(p);
  ASSERT_GT(p.ELEMENT_RECORD2[cut].component_first, 0);
  ASSERT_EQ(MATRIX(p), 0);
  expect_whole("three pieces");
}

// The second-order terms of the bending plane from the other plane, by the program's numerical
// differences (TIJK). With δλ := −λ²/2 the helix's projected radius ρ·cos λ is that of a ray of
// momentum deviation δλ, so x and x' at the end gain D1·δλ and D2·δλ, D1 and D2 the line's
// dispersion behind the body: D2 = sin θ + tan β2·(1 − cos θ), D1 = ρ(1 − cos θ) + L2·D2. The
// slope λ in the body is that behind the entrance face, which focuses with k1 = tan β1/ρ:
// λ = (1 − k1·L1)·y' − k1·y. Hence T133 = −D·k1²/2, T134 = D·k1·(1 − k1·L1)/2 (the mixed term
// counts half), T144 = −D·(1 − k1·L1)²/2 with D = D1 (row 1) or D2 (row 2). For the sector bend
// between 300 mm drifts: T144 = −(ρ(1 − cos 30°) + 150 mm)/2 = −142.0 mm/rad², T244 = −0.25.
TEST_F(ExactBendLine, VerticalSecondOrderTermsOfTheBend) {
  const double theta = DEGREES * PI / 180.0;
  for (const auto& [b1, b2] : {std::pair{0.0, 0.0}, std::pair{10.0, 15.0}}) {
    table.count = 1;
    build(b1, b2);
    b.horizontal_emittance = b.vertical_emittance = 1.0;
    b.S(1, 7) = 4.0;
    b.S(3, 7) = 4.0;  // offsets of the differences: y 2 mm, y' 0.5 mrad
    EKEL(p);
    EKEL_START(p);
    const double k1 = std::tan(b1 * PI / 180.0) / RHO;
    const double D2 = std::sin(theta) + std::tan(b2 * PI / 180.0) * (1.0 - std::cos(theta));
    const double D1 = RHO * (1.0 - std::cos(theta)) + L2 * D2;
    // The tracker's second derivatives about the reference (mixed ones halved).
    auto second = [&](int i, int j, int k) {
      const double h[5] = {0.0, 0.0, 0.5, 5e-4, 0.0};
      auto at = [&](double sj, double sk) {
        Ray r{};
        r[static_cast<std::size_t>(j - 1)] += sj * h[j - 1];
        r[static_cast<std::size_t>(k - 1)] += sk * h[k - 1];
        return track(r)[static_cast<std::size_t>(i - 1)];
      };
      if (j == k) return (at(1, 0) + at(-1, 0) - 2.0 * at(0, 0)) / (2.0 * h[j - 1] * h[j - 1]);
      return (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (8.0 * h[j - 1] * h[k - 1]);
    };
    for (const int i : {1, 2}) {
      const double D = i == 1 ? D1 : D2;
      struct Term {
        int j, k;
        double T;
      };
      const Term terms[] = {{3, 3, -D * k1 * k1 / 2.0},
                            {3, 4, D * k1 * (1.0 - k1 * L1) / 2.0},
                            {4, 4, -D * (1.0 - k1 * L1) * (1.0 - k1 * L1) / 2.0}};
      for (const Term& t : terms) {
        SCOPED_TRACE(::testing::Message() << "faces " << b1 << ", " << b2 << ": T" << i << t.j << t.k);
        EXPECT_NEAR(TIJK(p, i, t.j, t.k), t.T, 1e-4 * std::fabs(t.T) + 1e-9 * std::fabs(D));
        EXPECT_NEAR(second(i, t.j, t.k), t.T, 1e-4 * std::fabs(t.T) + 1e-9 * std::fabs(D));
      }
    }
    if (b1 == 0.0) {
      EXPECT_NEAR(TIJK(p, 1, 4, 4), -142.0, 0.05);
      EXPECT_NEAR(TIJK(p, 2, 4, 4), -0.250, 5e-5);
    }
  }
}

}  // namespace
}  // namespace tarvo::testing

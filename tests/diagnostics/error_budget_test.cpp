// The orbit error budget on a thick-lens FODO ring against the formula written here with β at the
// quadrupole centres computed from the textbook matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "diagnostics/error_budget.h"
#include "model/constants.h"
#include "optics/optics_line.h"
#include "ring/ring_services.h"

namespace tarvo::testing {
namespace {

struct Plane2 {
  double a = 1, b = 0, c = 0, d = 1;
};
Plane2 operator*(const Plane2& m, const Plane2& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}
// A thick quadrupole of K (1/mm², > 0 focusing in this plane) and length L, or a drift (K = 0).
Plane2 block(double K, double L) {
  Matrix6 R = Matrix6::identity();
  textbook_block(R, 1, K, L);
  return {R(1, 1), R(1, 2), R(2, 1), R(2, 2)};
}

struct Budget : OpticsLine {
  static constexpr int cells = 6;
  static constexpr double k = 1.2e-3, lq = 300.0, ld = 1500.0, eps = 10.0;  // 1/mm, mm, mm, mm·mrad
  struct Piece {
    double K, L;
    bool quad;
  };
  std::vector<Piece> line;

  Budget() {
    c.CALC_DIMENSION = 4;
    for (int n = 0; n < cells; ++n) {
      line.push_back({k * k, lq / 2, true});
      line.push_back({0, ld, false});
      line.push_back({-k * k, lq, true});
      line.push_back({0, ld, false});
      line.push_back({k * k, lq / 2, true});
    }
    // The engine's quadrupole of negative strength focuses horizontally.
    for (const Piece& e : line) e.quad ? quad(e.K > 0 ? -k : k, e.L) : drift(e.L);
    VARUS(p);
  }
  // Periodic β at the start (α = 0 there) and the tune of a plane (sign +1 horizontal, −1 vertical).
  std::pair<double, double> periodic(int sign) const {
    Plane2 M;
    for (const Piece& e : line) M = block(sign * e.K, e.L) * M;
    const double mu = std::acos((M.a + M.d) / 2.0);
    return {std::fabs(M.b / std::sin(mu)), mu / (2.0 * std::numbers::pi)};  // the tune only by its fraction or its complement
  }
  // βmax and Σ (K·1)²·β over the quadrupole centres of a plane.
  std::pair<double, double> sums(int sign, double beta0) const {
    Plane2 M;
    double beta_max = 0.0, S = 0.0;
    for (const Piece& e : line) {
      if (e.quad) {
        const Plane2 c = block(sign * e.K, e.L / 2) * M;
        const double beta = c.a * c.a * beta0 + c.b * c.b / beta0;  // α0 = 0
        beta_max = std::max(beta_max, beta);
        const double Kl = e.K * e.L;
        S += Kl * Kl * beta;
      }
      M = block(sign * e.K, e.L) * M;
    }
    return {beta_max, S};
  }
};

TEST_F(Budget, AmplitudesFollowTheFormulaAndScaleWithTheTolerances) {
  const auto [bx0, Qh] = periodic(+1);
  const auto [by0, Qv] = periodic(-1);
  start_beam(eps, eps, bx0 * eps / 1000.0, by0 * eps / 1000.0);
  std::array<double, 12> r{};
  const double dx = 0.1, dy = 0.2;
  JUFEL(p, 1e-3, dx, 2e-3, dy, Qh, Qv, r);
  const auto [bxmax, Sx] = sums(+1, bx0);
  const auto [bymax, Sy] = sums(-1, by0);
  const double ax = std::sqrt(Sx * dx * dx * bxmax) / (std::sqrt(2.0) * std::fabs(std::sin(std::numbers::pi * Qh)));
  const double ay = std::sqrt(Sy * dy * dy * bymax) / (std::sqrt(2.0) * std::fabs(std::sin(std::numbers::pi * Qv)));
  EXPECT_EQ(r[0], 1e-3);
  EXPECT_EQ(r[4], 0.0);  // no dipoles
  EXPECT_NEAR(r[5], ax, 1e-9 * ax);
  EXPECT_NEAR(r[6], ax, 1e-9 * ax);
  EXPECT_NEAR(r[7], 1000.0 * std::pow(ax + std::sqrt(0.001 * bxmax * eps), 2) / bxmax, 1e-6);
  EXPECT_EQ(r[8], 0.0);
  EXPECT_NEAR(r[9], ay, 1e-9 * ay);
  EXPECT_EQ(c.CALC_DIMENSION, 4);
  EXPECT_EQ(c.END_ELEMENT, table.count);

  std::array<double, 12> twice{};
  JUFEL(p, 2e-3, 2 * dx, 4e-3, 2 * dy, Qh, Qv, twice);
  for (int v : {5, 6, 9, 10}) EXPECT_NEAR(twice[static_cast<std::size_t>(v)], 2.0 * r[static_cast<std::size_t>(v)], 1e-9) << v;
}

// MISAL's way: the periodic solution first, then the budget. The β come from the ring's periodic
// solution whatever start beam is installed: a beam far from the matched one gives the amplitudes
// of the matched beam.
TEST_F(Budget, TheRingsPeriodicBetaCountsNotTheStartBeam) {
  const auto [bx0, Qh] = periodic(+1);
  const auto [by0, Qv] = periodic(-1);
  start_beam(eps, eps, 9.0 * bx0 * eps / 1000.0, 0.04 * by0 * eps / 1000.0);  // σ11, σ33 far from matched
  const Matrix6 installed = p.TRANSFER_MATRICES.START_BEAM;
  std::array<double, 20> ring{};
  int offset = 0, stable_h = 0, stable_v = 0;
  COSM(p, " ", ring, offset, stable_h, stable_v, 20);
  ASSERT_EQ(stable_h + stable_v, 2);
  std::array<double, 12> r{};
  const double dx = 0.1, dy = 0.2;
  JUFEL(p, 0.0, dx, 0.0, dy, ring[4], ring[10], r);
  const auto [bxmax, Sx] = sums(+1, bx0);
  const auto [bymax, Sy] = sums(-1, by0);
  const double ax = std::sqrt(Sx * dx * dx * bxmax) / (std::sqrt(2.0) * std::fabs(std::sin(std::numbers::pi * Qh)));
  const double ay = std::sqrt(Sy * dy * dy * bymax) / (std::sqrt(2.0) * std::fabs(std::sin(std::numbers::pi * Qv)));
  EXPECT_NEAR(r[6], ax, 1e-6 * ax);
  EXPECT_NEAR(r[10], ay, 1e-6 * ay);
  EXPECT_NEAR(r[7], 1000.0 * std::pow(ax + std::sqrt(0.001 * bxmax * eps), 2) / bxmax, 1e-6);
  // The installed start beam is untouched.
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(1, 1), installed(1, 1));
  EXPECT_EQ(p.TRANSFER_MATRICES.START_BEAM(3, 4), installed(3, 4));
}

TEST_F(Budget, MissingTunesAndDegenerateRingsGiveNoValue) {
  const auto [bx0, Qh] = periodic(+1);
  start_beam(eps, 0.0, bx0 * eps / 1000.0, 1.0);
  std::array<double, 12> r{};
  JUFEL(p, NO_VALUE, 0.1, 1e-3, 0.1, NO_VALUE, 2.0, r);
  for (int v = 4; v < 12; ++v) EXPECT_EQ(r[static_cast<std::size_t>(v)], NO_VALUE) << v;  // no tune; integer tune
  JUFEL(p, NO_VALUE, 0.1, 1e-3, 0.1, Qh, 1.3, r);
  EXPECT_EQ(r[4], 0.0);  // a tolerance not given counts as 0
  EXPECT_EQ(r[0], NO_VALUE);
  EXPECT_EQ(r[8], NO_VALUE);  // no vertical emittance
}

}  // namespace
}  // namespace tarvo::testing

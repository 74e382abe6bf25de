// The coupled eigen-analysis: the matched beam is invariant under the one-turn matrix, the
// eigenvalues of a stable ring lie on the unit circle, and an uncoupled plane gets σ11 = β·ε/1000.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "optics/matrix_engine.h"
#include "ring/eigen_analysis.h"
#include "ring/ring_line.h"

namespace tarvo::testing {
namespace {

// An uncoupled plane block of phase advance mu with Twiss beta and alpha (usual convention).
void plane(Matrix6& M, int u, double mu, double beta, double alpha) {
  const double gamma = (1.0 + alpha * alpha) / beta;
  M(u, u) = std::cos(mu) + alpha * std::sin(mu);
  M(u, u + 1) = beta * std::sin(mu);
  M(u + 1, u) = -gamma * std::sin(mu);
  M(u + 1, u + 1) = std::cos(mu) - alpha * std::sin(mu);
}

struct Analysis {
  ComplexVector4 lambda{};
  ComplexMatrix4 V{};
  Matrix6 Sigma;
  void run(const Matrix6& M, double ea, double eb) { MATAN(M, ea, eb, lambda, V, Sigma); }
};

TEST(EigenAnalysis, UncoupledPlanesGivePeriodicEllipses) {
  struct Case {
    double mux, muy, betax, alphax, betay, alphay;
  };
  // Distinct tunes; swapped cosines; equal tunes above π (the uncoupled fallback).
  const Case cases[] = {{std::acos(0.3), std::acos(-0.2), 12.0, 0.5, 7.0, -0.3},
                        {std::acos(-0.2), std::acos(0.3), 12.0, 0.5, 7.0, -0.3},
                        {4.0, 4.0, 5.0, 0.4, 9.0, -1.1},
                        {4.0 * PI / 3.0, 4.0 * PI / 3.0, 2.0, 0.0, 2.0, 0.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mux);
    Matrix6 M = Matrix6::identity();
    plane(M, 1, k.mux, k.betax, k.alphax);
    plane(M, 3, k.muy, k.betay, k.alphay);
    Analysis a;
    a.run(M, 10.0, 4.0);
    EXPECT_NEAR(a.Sigma(1, 1), k.betax * 10.0 / 1000.0, 1e-10);
    EXPECT_NEAR(a.Sigma(1, 2), -k.alphax * 10.0 / 1000.0, 1e-10);
    EXPECT_NEAR(a.Sigma(3, 3), k.betay * 4.0 / 1000.0, 1e-10);
    EXPECT_NEAR(a.Sigma(3, 4), -k.alphay * 4.0 / 1000.0, 1e-10);
    EXPECT_NEAR(a.Sigma(1, 3), 0.0, 1e-12);
    EXPECT_NEAR(a.Sigma(2, 4), 0.0, 1e-12);
    for (const auto& l : a.lambda) EXPECT_NEAR(std::abs(l), 1.0, 1e-12);
  }
}

TEST(EigenAnalysis, EigenvaluesOfTheTextbookExample) {
  Matrix6 M = Matrix6::identity();
  plane(M, 1, std::acos(0.3), 3.0, 0.0);
  plane(M, 3, std::acos(-0.2), 3.0, 0.0);
  Analysis a;
  a.run(M, 1.0, 1.0);
  EXPECT_NEAR(a.lambda[0].real(), 0.3, 1e-12);
  EXPECT_NEAR(a.lambda[0].imag(), std::sqrt(0.91), 1e-12);
  EXPECT_NEAR(a.lambda[2].real(), -0.2, 1e-12);
  EXPECT_NEAR(a.lambda[3].imag(), -std::sqrt(0.96), 1e-12);
  EXPECT_EQ(a.V[0], std::complex<double>(1.0));
  EXPECT_EQ(a.V[4 * 1 + 0], std::complex<double>(1.0));
  EXPECT_EQ(a.V[4 * 2 + 2], std::complex<double>(1.0));
  EXPECT_EQ(a.V[4], std::conj(a.V[0]));
}

TEST(EigenAnalysis, IdentityHasFourUnitEigenvalues) {
  Analysis a;
  a.run(Matrix6::identity(), 1.0, 1.0);
  for (const auto& l : a.lambda) EXPECT_EQ(l, std::complex<double>(1.0));
}

// An uncoupled matrix whose coupled normalisation breaks down (one plane an identity block, so
// cos μ = 1 there): in the fallback that plane keeps a zero block, the other plane gets its
// periodic ellipse, and no entry of Σ is NaN or infinite.
TEST(EigenAnalysis, FallbackKeepsAZeroBlockForAPlaneWithoutPeriodicEllipse) {
  for (double mu : {2.0, 4.0}) {
    SCOPED_TRACE(mu);
    for (int stable : {1, 3}) {
      Matrix6 M = Matrix6::identity();
      plane(M, stable, mu, 6.0, 0.3);
      const int u = 4 - stable;
      Analysis a;
      a.run(M, 10.0, 10.0);
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_TRUE(std::isfinite(a.Sigma(i, j))) << i << "," << j;
      EXPECT_EQ(a.Sigma(u, u), 0.0);
      EXPECT_EQ(a.Sigma(u, u + 1), 0.0);
      EXPECT_EQ(a.Sigma(u + 1, u + 1), 0.0);
      EXPECT_NEAR(a.Sigma(stable, stable), 6.0 * 10.0 / 1000.0, 1e-10);
      EXPECT_NEAR(a.Sigma(stable, stable + 1), -0.3 * 10.0 / 1000.0, 1e-10);
    }
  }
}

// The eigen-modes of one-turn matrices built from modes of known phase advance (coupled_turn): a
// coupled one, one whose x mode turns by more than π, one whose y mode does, and an uncoupled one.
TEST(EigenModes, CoupledTurnsGiveTheModesPhaseAdvancesInTheirPlanes) {
  struct Case {
    double mu_a, mu_b, theta;
  };
  for (const Case& k : {Case{2.0, 0.9, 0.3}, Case{4.5, 1.3, 0.4}, Case{0.7, 5.5, -0.2}, Case{2.5, 4.0, 0.0}}) {
    SCOPED_TRACE(k.mu_a);
    const EigenModes modes = eigen_modes(coupled_turn(k.mu_a, k.mu_b, k.theta));
    EXPECT_TRUE(modes.stable[0]);
    EXPECT_TRUE(modes.stable[1]);
    EXPECT_NEAR(modes.mu[0], k.mu_a, 1e-10);
    EXPECT_NEAR(modes.mu[1], k.mu_b, 1e-10);
  }
}

// A mode that stretches by e^0.3 per turn, mixed half and half with a stable one: each plane's own
// 2×2 block has a half trace below 1 and looks stable, the modes say otherwise, and the
// eigenvalue moduli are e^(±0.3) and 1.
TEST(EigenModes, AStretchingModeIsUnstableWhereThePlanesBlocksLookStable) {
  const Matrix6 M = coupled_turn(0.3, 2.1, PI / 4.0, true);
  ASSERT_LT(std::fabs(M(1, 1) + M(2, 2)) / 2.0, 1.0);
  ASSERT_LT(std::fabs(M(3, 3) + M(4, 4)) / 2.0, 1.0);
  const EigenModes modes = eigen_modes(M);
  EXPECT_NE(modes.stable[0], modes.stable[1]);
  Analysis a;
  a.run(M, 10.0, 10.0);
  std::vector<double> moduli;
  for (const auto& l : a.lambda) moduli.push_back(std::abs(l));
  std::sort(moduli.begin(), moduli.end());
  EXPECT_NEAR(moduli[0], std::exp(-0.3), 1e-9);
  EXPECT_NEAR(moduli[1], 1.0, 1e-9);
  EXPECT_NEAR(moduli[2], 1.0, 1e-9);
  EXPECT_NEAR(moduli[3], std::exp(0.3), 1e-9);
}

struct CoupledRing : RingLine {};

TEST_F(CoupledRing, MatchedBeamIsInvariantUnderTheOneTurnMatrix) {
  c.CALC_DIMENSION = 4;
  for (int n = 0; n < 4; ++n) {
    thin_quad(-1.0 / (2.0 * f));
    drift(L);
    thin_quad(1.2 / f);
    drift(L);
    thin_quad(-1.0 / (2.0 * f));
  }
  add(22, 0.0, 2e-4, 2);  // a thin skew quadrupole
  VARUS(p);
  MATRIX(p);
  const Matrix6& M = R();
  ASSERT_NE(M(2, 3), 0.0);
  Analysis a;
  a.run(M, 10.0, 3.0);
  for (const auto& l : a.lambda) EXPECT_NEAR(std::abs(l), 1.0, 1e-10);
  // M·Σ·Mᵀ over the 4×4 block.
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 4; ++k)
        for (int l = 1; l <= 4; ++l) s += M(i, k) * a.Sigma(k, l) * M(j, l);
      EXPECT_NEAR(s, a.Sigma(i, j), 1e-10) << i << "," << j;
    }
  EXPECT_GT(a.Sigma(1, 1), 0.0);
  EXPECT_NE(a.Sigma(1, 3), 0.0);
}

}  // namespace
}  // namespace tarvo::testing

// The tune fit on a thick-lens FODO ring: the two quadrupole families reach the requested tunes;
// quadrupoles of one sign give one family only and are refused.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ring/ring_line.h"
#include "ring/ring_services.h"
#include "ring/tune_fit.h"

namespace tarvo::testing {
namespace {

struct TuneFit : RingLine {
  // 16 cells of QF, drift, QD, drift with quadrupoles of 200 mm; the first cell is the normal period.
  void thick_ring(double kf, double kd) {
    for (int n = 0; n < 16; ++n) {
      quad(kf, 200.0);
      drift(800.0);
      quad(kd, 200.0);
      drift(800.0);
    }
    c.PERIOD_FIRST = 2;
    c.PERIOD_LAST = 5;
    VARUS(p);
    ASSERT_EQ(c.RING_PERIODS, 16);
  }
  std::array<double, 2> tunes() {
    std::array<double, 100> w{};
    int count = 0, fx = 0, fy = 0;
    COSM(p, " ", w, count, fx, fy, 100);
    return {w[4], w[10]};
  }
};

TEST_F(TuneFit, TwoFamiliesReachTheRequestedTunes) {
  thick_ring(-2.2e-3, 2.2e-3);
  int status = -1;
  EXPECT_EQ(TUNE(p, 3.2, 2.3, status), 2);
  EXPECT_EQ(status % 10, 0) << status;
  EXPECT_GE(status, 10);
  const auto q = tunes();
  EXPECT_NEAR(q[0], 3.2, 0.1);
  EXPECT_NEAR(q[1], 2.3, 0.1);
  // A second request keeps the remembered vertical tune.
  TUNE(p, 3.1, 0.0, status);
  EXPECT_EQ(p.RING_STATE.QVT, 2.3);
  EXPECT_EQ(p.RING_STATE.QHT, 3.1);
  EXPECT_EQ(status % 10, 0) << status;
}

TEST_F(TuneFit, QuadrupolesOfOneSignFormOneFamilyOnly) {
  thick_ring(2.2e-3, 1.0e-3);
  int status = -1;
  EXPECT_EQ(TUNE(p, 3.2, 2.3, status), 1);
  EXPECT_EQ(status, 1);
}

TEST_F(TuneFit, QmatGivesTheDerivativesOfKlByTheTunes) {
  thick_ring(-2.2e-3, 2.2e-3);
  int status = 0;
  TUNE(p, 3.2, 2.3, status);
  ASSERT_EQ(status % 10, 0);
  const int qf = 2;
  double kl = 0.0, dh = 0.0, dv = 0.0;
  EXPECT_EQ(QMAT(p, 3.2, 2.3, qf, kl, dh, dv), 0);
  EXPECT_NE(kl, 0.0);
  EXPECT_NE(dh, 0.0);
  // The ring is left at the requested tunes.
  const auto q = tunes();
  EXPECT_NEAR(q[0], 3.2, 0.1);
  EXPECT_NEAR(q[1], 2.3, 0.1);
}

// Started with both planes unstable there is no phase advance per cell to estimate from: the fit
// itself brings the ring to the requested tunes.
TEST_F(TuneFit, UnstableStartIsLeftToTheFit) {
  thick_ring(-4.0e-3, 4.0e-3);
  ASSERT_EQ(tunes()[0], NO_VALUE);
  int status = -1;
  TUNE(p, 3.2, 2.3, status);
  EXPECT_EQ(status % 10, 0) << status;
  const auto q = tunes();
  EXPECT_NEAR(q[0], 3.2, 0.1);
  EXPECT_NEAR(q[1], 2.3, 0.1);
}

// The one-turn matrix of one plane of the thin-lens ring, from the textbook 2×2 matrices of its
// lenses (x' += k·x, k in 1/mm; the vertical plane sees −k) and drifts.
struct Turn2 {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  void then(double a11, double a12, double a21, double a22) {
    *this = {a11 * m11 + a12 * m21, a11 * m12 + a12 * m22, a21 * m11 + a22 * m21, a21 * m12 + a22 * m22};
  }
};

struct TuneScan : RingLine {};

// QSCAN: after the tune fit all gradients are lowered together, step by step; each record holds
// the tunes and β of its step, as the textbook matrices of the lenses of that step give them.
TEST_F(TuneScan, RecordsFollowTheLoweredGradients) {
  build();
  int status = 0;
  QSCAN(p, 3, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.RESULT_COUNT, 40);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  const int NS = 4;
  auto record = [&](int k, int j) { return p.RESULT_BUFFER.values[static_cast<std::size_t>(10 * (k - 1) + j - 1)]; };
  // The last step has θ = π/(2·NS): every lens is √sin θ times its strength at the first step.
  const double last = std::sqrt(std::sin(PI / (2.0 * NS)));
  for (int k = 1; k <= NS; ++k) {
    SCOPED_TRACE(k);
    const double theta = PI / 2.0 * (1.0 - (k - 1.0) / NS);
    // One cell (elements 2 to 6; all cells are alike): μ per cell from cos μ = (M11 + M22)/2,
    // Q = cells·μ/2π, β at the start = M12/sin μ.
    Turn2 h, v;
    for (int i = 2; i <= 6; ++i) {
      if (table.type(i) == 2) {
        h.then(1, table.param(i, 4), 0, 1);
        v.then(1, table.param(i, 4), 0, 1);
        continue;
      }
      const double kl = table.param(i, 5) / last * std::sqrt(std::sin(theta));
      h.then(1, 0, kl, 1);
      v.then(1, 0, -kl, 1);
    }
    const double muh = std::acos((h.m11 + h.m22) / 2.0), muv = std::acos((v.m11 + v.m22) / 2.0);
    EXPECT_NEAR(record(k, 1), cells * muh / (2.0 * PI), 1e-6);
    EXPECT_NEAR(record(k, 2), cells * muv / (2.0 * PI), 1e-6);
    EXPECT_NEAR(record(k, 3), h.m12 / std::sin(muh), 1e-6 * record(k, 3));
    EXPECT_NEAR(record(k, 5), v.m12 / std::sin(muv), 1e-6 * record(k, 5));
    EXPECT_EQ(record(k, 9), 0.0) << "no dipoles: no dispersion";
  }
  EXPECT_LT(record(NS, 1), record(1, 1));

  QSCAN(p, 0, status);
  EXPECT_EQ(c.RESULT_COUNT, 10) << "one step";
  QSCAN(p, 1000, status);
  EXPECT_EQ(c.RESULT_COUNT, 1640) << "at most 164 steps";
}

}  // namespace
}  // namespace tarvo::testing

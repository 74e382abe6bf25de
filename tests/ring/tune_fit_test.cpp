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

}  // namespace
}  // namespace tarvo::testing

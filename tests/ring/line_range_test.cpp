// Quantities over a range of the line: the betatron phase advance from the matched periodic
// ellipse, and the weights of two monitors behind a kicker.
#include <gtest/gtest.h>

#include <cmath>

#include "ring/kicker_weights.h"
#include "ring/ring_services.h"
#include "ring_line.h"

namespace tarvo {
namespace {

using testing::PI;

struct PhaseAdvance : testing::RingLine {
  PhaseAdvance() {
    f = L / std::sqrt(2.0);  // 90° per cell in both planes
    cells = 5;
    build();
    run();
  }
};

TEST_F(PhaseAdvance, OneCellAndMoreThanATurn) {
  const auto kept_beam = b.BEAM_MATRIX;
  struct Case {
    int first, last;
    double mu;
  };
  // Cell n holds the elements 5n − 3 .. 5n + 1; five cells turn by 450°.
  for (const Case& k : {Case{2, 6, PI / 2.0}, Case{2, 16, 3.0 * PI / 2.0}, Case{7, 26, 0.0}, Case{2, 26, PI / 2.0}}) {
    double mh = -1.0, mv = -1.0;
    EXPECT_EQ(MYTEIL(p, k.first, k.last, mh, mv), 0);
    EXPECT_NEAR(std::remainder(mh - k.mu, 2.0 * PI), 0.0, 1e-9) << k.first << ".." << k.last;
    EXPECT_NEAR(std::remainder(mv - k.mu, 2.0 * PI), 0.0, 1e-9) << k.first << ".." << k.last;
    EXPECT_GE(mh, 0.0);
    EXPECT_LT(mh, 2.0 * PI);
  }
  EXPECT_EQ(b.BEAM_MATRIX, kept_beam) << "the start beam is put back";
  EXPECT_EQ(c.CALCULATION_MODE, 0);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
}

TEST_F(PhaseAdvance, PlaneWithoutFocusingGivesZero) {
  for (int i = 1; i <= table.count; ++i)
    if (table.type(i) == 3) table.param(i, 5) = 0.0;
  VARUS(p);
  mark_for_recalculation(c);
  double mh = -1.0, mv = -1.0;
  MYTEIL(p, 2, 6, mh, mv);
  EXPECT_EQ(mh, 0.0);
  EXPECT_EQ(mv, 0.0);
}

// A ring of one thin lens between two half drifts, focusing in x and defocusing in y: x has
// cos μ = 1 − L/(2f), y no periodic ellipse. The unstable plane gets no phase and the stable one
// its textbook phase.
struct OneLensRing : testing::OpticsLine {
  double L = 1000.0, f = 1000.0;
  OneLensRing() {
    c.CALC_DIMENSION = 6;
    drift(L / 2.0);
    add(3, 0.0, -1.0 / f);
    drift(L / 2.0);
    run();
  }
};

TEST_F(OneLensRing, UnstablePlaneGivesZeroAndTheStablePlaneItsPhase) {
  double mh = -1.0, mv = -1.0;
  EXPECT_EQ(MYTEIL(p, 2, table.count, mh, mv), 0);
  EXPECT_NEAR(mh, std::acos(1.0 - L / (2.0 * f)), 1e-9);
  EXPECT_EQ(mv, 0.0);
  // Up to the lens: half a drift from the symmetry point (α = 0), tan Δμ = (L/2)/β0.
  const double mu = std::acos(1.0 - L / (2.0 * f));
  const double beta0 = (L - L * L / (4.0 * f)) / std::sin(mu);  // M12/sin μ of drift–lens–drift
  EXPECT_EQ(MYTEIL(p, 2, 2, mh, mv), 0);
  EXPECT_NEAR(mh, std::atan2(L / 2.0, beta0), 1e-9);
  EXPECT_EQ(mv, 0.0);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_TRUE(std::isfinite(p.TRANSFER_MATRICES.CURRENT_BEAM(i, j))) << i << "," << j;
}

struct KickerWeights : testing::OpticsLine {
  int kicker = add(21, 0.0, 0.0, 2);
  int d1 = drift(1000.0);
  int m1 = add(29);
  int d2 = drift(500.0);
  int m2 = add(29);
  int m3 = add(29);
};

TEST_F(KickerWeights, DriftsBetweenKickerAndMonitors) {
  VARUS(p);
  double c1 = 0.0, c2 = 0.0;
  ASSERT_EQ(TRAFEEKO(p, kicker, m1, m2, c1, c2), 0);
  EXPECT_NEAR(c1, 1000.0 / 500.0, 1e-12);
  EXPECT_NEAR(c2, -1000.0 / 500.0, 1e-12);
  // The weighted position response is −1000 per unit kick, the angle response 0.
  EXPECT_NEAR(c1 * 1000.0 + c2 * 1500.0, -1000.0, 1e-9);
}

TEST_F(KickerWeights, WrongCombinationsLeaveTheWeights) {
  VARUS(p);
  double c1 = 7.0, c2 = 8.0;
  EXPECT_EQ(TRAFEEKO(p, kicker, m1, m1, c1, c2), 302) << "j = k";
  EXPECT_EQ(TRAFEEKO(p, kicker, kicker, m2, c1, c2), 302) << "i = j";
  EXPECT_EQ(TRAFEEKO(p, kicker, m2, m3, c1, c2), 302) << "equal responses";
  EXPECT_EQ(TRAFEEKO(p, d1, m1, m2, c1, c2), 302) << "no kicker";
  table.type(kicker) = 22;
  EXPECT_EQ(TRAFEEKO(p, kicker, m1, m2, c1, c2), 302) << "skew kicker, horizontal monitors";
  table.type(kicker) = -21;
  EXPECT_EQ(TRAFEEKO(p, kicker, m1, m2, c1, c2), 302) << "switched off";
  EXPECT_EQ(c1, 7.0);
  EXPECT_EQ(c2, 8.0);
}

}  // namespace
}  // namespace tarvo

// The beam store (keep, restore, restore reversed, per-store fill), the back-tracing of a
// trajectory through the line, and the ellipse helpers.
#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "ring/beam_store.h"
#include "optics/ellipse_helpers.h"
#include "optics/optics_line.h"
#include "model/start_beam.h"
#include "model/undo_journal.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;

struct Store : OpticsLine {
  KeptBeam store;
  Store() {
    start_beam(10.0, 5.0, 4.0, 9.0);
  }
};

TEST_F(Store, RestoreFromAStoreThatHoldsNothingSaysSoAndChangesNothing) {
  const auto beam = b.BEAM_MATRIX;
  EXPECT_EQ(SAVLES(p, 2, store), STORE_EMPTY);
  EXPECT_THAT(output(), HasSubstr(" +++ Fehler: noch keine Strahldaten gespeichert"));
  EXPECT_EQ(b.BEAM_MATRIX, beam);
  // Another store being filled does not fill this one.
  KeptBeam other;
  EXPECT_EQ(SAVLES(p, 0, other), STORE_DONE);
  EXPECT_TRUE(other.filled);
  EXPECT_EQ(SAVLES(p, 3, store), STORE_EMPTY);
}

// Backwards the slopes and the path length change sign, positions and dp/p keep theirs: the
// reversed beam is T·S·T and the reversed ray T·X, T = diag(1, −1, 1, −1, −1, 1).
TEST_F(Store, RestoreReversedTurnsTheSlopesAndThePathLength) {
  b.S(1, 2) = b.S(2, 1) = 0.5;
  b.S(1, 6) = b.S(6, 1) = 0.1;
  b.S(2, 6) = b.S(6, 2) = 0.03;
  b.S(1, 5) = b.S(5, 1) = 0.4;
  b.S(5, 6) = b.S(6, 5) = 0.02;
  b.S(2, 5) = b.S(5, 2) = 0.06;
  b.S(1, 3) = b.S(3, 1) = 0.2;
  for (int k = 1; k <= 6; ++k) b.S(7, k) = k;
  b.start_trajectory = {1.0, 0.002, 3.0, -0.004, 0.5, 0.001};
  ASSERT_EQ(SAVLES(p, 4, store), STORE_DONE);
  const auto kept = b.BEAM_MATRIX;
  b.BEAM_MATRIX.fill(0.0);
  ASSERT_EQ(SAVLES(p, 3, store), STORE_DONE);
  EXPECT_EQ(b.S(1, 2), -0.5);
  EXPECT_EQ(b.S(2, 1), -0.5);
  EXPECT_EQ(b.S(1, 6), 0.1) << "x with dp/p: neither turns";
  EXPECT_EQ(b.S(2, 6), -0.03);
  EXPECT_EQ(b.S(1, 5), -0.4);
  EXPECT_EQ(b.S(5, 6), -0.02);
  EXPECT_EQ(b.S(2, 5), 0.06) << "x' with l: both turn";
  EXPECT_EQ(b.S(1, 1), kept[0]);
  EXPECT_EQ(b.S(1, 3), 0.2);
  EXPECT_EQ((std::array<double, 6>{b.S(7, 1), b.S(7, 2), b.S(7, 3), b.S(7, 4), b.S(7, 5), b.S(7, 6)}),
            (std::array<double, 6>{1.0, -2.0, 3.0, -4.0, -5.0, 6.0}));
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{1.0, -0.002, 3.0, 0.004, -0.5, 0.001}));
  EXPECT_EQ(b.S(2, 7), -0.5) << "the entered values are rebuilt from the matrix";
  EXPECT_EQ(b.S(7, 7), -0.02);
  EXPECT_TRUE(p.RUN_FLAGS.coupling);
  // The old start beam went into the journal as one set: one undo brings it back.
  UNDO_BACK(p, 0);
  EXPECT_EQ(b.S(1, 2), 0.0);
}

TEST_F(Store, KeptEndBeamBecomesTheStartBeam) {
  drift(1000.0);
  VARUS(p);
  b.start_trajectory = {0.5, 0.001, 0.0, 0.0, 0.0, 0.0};
  mark_for_recalculation(c);
  ASSERT_EQ(SAVLES(p, 1, store), STORE_DONE);
  ASSERT_EQ(SAVLES(p, 2, store), STORE_DONE);
  // The drift's end beam: σ11 = 4 + 1000²·σ22, σ12 = 1000·σ22 (σ22 = ε²·1e-6/σ11).
  const double s22 = 100.0 * 1e-6 / 4.0;
  EXPECT_NEAR(b.S(1, 1), 4.0 + 1e6 * s22, 1e-9);
  EXPECT_NEAR(b.S(1, 2), 1000.0 * s22, 1e-12);
  EXPECT_NEAR(b.horizontal_emittance, 10.0, 1e-9) << "the drift keeps the emittance";
  EXPECT_NEAR(b.start_trajectory[0], 1.5, 1e-12);
  EXPECT_EQ(c.CALCULATION_MODE, 0);
}

TEST_F(Store, BackTracingFindsTheStartThatEndsOnTheWantedTrajectory) {
  drift(500.0);
  quad(-0.002, 200.0);
  drift(800.0);
  VARUS(p);
  const std::array<double, 6> wanted{1.0, 0.002, -0.5, 0.001, 0.0, 0.0};
  b.start_trajectory = wanted;
  mark_for_recalculation(c);
  ASSERT_EQ(ZRUK(p), 0);
  const std::array<double, 6> found = b.start_trajectory;
  MATRIX(p);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.running_trajectory[static_cast<std::size_t>(i)], wanted[static_cast<std::size_t>(i)], 1e-10) << i;
  // For the drift part the answer is the textbook one: x0 = x − L·x' through a pure drift.
  table.count = 2;
  c.END_ELEMENT = 2;
  VARUS(p);
  b.start_trajectory = wanted;
  mark_for_recalculation(c);
  ASSERT_EQ(ZRUK(p), 0);
  EXPECT_NEAR(b.start_trajectory[0], 1.0 - 500.0 * 0.002, 1e-12);
  EXPECT_NEAR(b.start_trajectory[1], 0.002, 1e-15);
  EXPECT_NE(found, b.start_trajectory);
}

TEST_F(Store, BackTracingThroughASingularLineKeepsTheStartTrajectory) {
  add(10, 0.0, 0.0);  // a plane matrix element of zeros: R is singular
  VARUS(p);
  const std::array<double, 6> wanted{1.0, 0.002, 0.0, 0.0, 0.0, 0.0};
  b.start_trajectory = wanted;
  mark_for_recalculation(c);
  EXPECT_EQ(ZRUK(p), 1);
  EXPECT_EQ(b.start_trajectory, wanted);
  EXPECT_THAT(output(), HasSubstr("Transfermatrix singul"));
}

TEST_F(Store, CouplingTestLooksAtTheLowerTriangleOnly) {
  b.BEAM_MATRIX.fill(0.0);
  b.S(1, 3) = 1.0;
  EXPECT_FALSE(KOPPTEST(p));
  b.S(3, 1) = 1.0;
  EXPECT_TRUE(KOPPTEST(p));
  b.S(3, 1) = 0.0;
  b.S(6, 5) = 0.1;
  EXPECT_TRUE(KOPPTEST(p));
}

TEST_F(Store, InstalledEllipseAndTheBeamPutBack) {
  const auto beam = b.BEAM_MATRIX;
  ELSA(p, 4.0, 1.0, 2.0, 1.0, 0.0, 1.0);
  EXPECT_EQ(b.S(1, 1), 4.0);
  EXPECT_EQ(b.S(2, 1), 1.0);
  EXPECT_EQ(b.S(2, 2), 1.25);
  EXPECT_EQ(b.S(1, 7), 0.0);
  ELSA(p, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(b.BEAM_MATRIX, beam);
}

TEST_F(Store, EllipseThroughFourPointsAndThroughAFullRing) {
  double r1 = 9, r2 = 9, r3 = 9;
  const std::vector<double> xs{1, -1, 0, 0}, ys{0, 0, 2, 0};
  ASSERT_TRUE(ELFIT(p, 0.0, 0.0, xs, ys, 4, r1, r2, r3));
  EXPECT_EQ(r1, 0.0);
  EXPECT_EQ(r2, 0.25);
  EXPECT_EQ(r3, 1.0);
  EXPECT_THAT(output(), HasSubstr("  4:    0.00000   0.00000"));
  // Midpoints of a fine polygon on the upright ellipse x²/4 + y² = 1 and on the sheared one
  // x²/2 − x·y + y² = 1: r3·u² − 2·r1·u·v + r2·v² is the same for every midpoint, and the
  // coefficients have the ellipse's ratios.
  for (const double shear : {0.0, 0.5}) {
    std::vector<double> px, py;
    for (int k = 0; k <= 60; ++k) {
      const double x = 2.0 * std::cos(k * 2.0 * M_PI / 60.0);
      px.push_back(x);
      py.push_back(std::sin(k * 2.0 * M_PI / 60.0) + shear * x);
    }
    ASSERT_TRUE(ELFIT(p, 0.0, 0.0, px, py, 60, r1, r2, r3)) << shear;
    EXPECT_NEAR(r1 / r2, shear, 1e-9);
    EXPECT_NEAR(r3 / r2, 0.25 + shear * shear, 1e-9);
    const double det = r2 * r3 - r1 * r1;
    for (int k = 0; k < 60; k += 7) {
      const double u = (px[k] + px[k + 1]) / 2.0, v = (py[k] + py[k + 1]) / 2.0;
      EXPECT_NEAR(r3 * u * u - 2.0 * r1 * u * v + r2 * v * v, det, 1e-9 * det);
    }
  }
  // Midpoints all on one line give no ellipse.
  const std::vector<double> line{0, 1, 2, 3, 4, 5}, zero(6, 0.0);
  EXPECT_FALSE(ELFIT(p, 0.0, 0.0, line, zero, 5, r1, r2, r3));
}

}  // namespace
}  // namespace tarvo::testing

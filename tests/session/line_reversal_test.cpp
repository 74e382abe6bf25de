// REVERT turns the line and its beam end for end. With T = diag(1, −1, 1, −1, −1, 1) (the slopes
// and the path length change sign backwards) a line of transfer matrix R runs backwards as
// T·R⁻¹·T, and the beam S kept at its end starts backwards as T·S·T; so the reversed beam leaves
// the reversed line as T·S0·T of the start beam S0. Both are computed here from the forward line's
// matrix by an inversion of the test's own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "optics/optics_line.h"
#include "session/commands/handlers.h"

namespace tarvo::testing {
namespace {

constexpr std::array<double, 6> T{1.0, -1.0, 1.0, -1.0, -1.0, 1.0};

// The inverse by Gauss-Jordan elimination with row pivoting.
Matrix6 inverse(const Matrix6& R) {
  double a[6][12] = {};
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) a[i][j] = R(i + 1, j + 1);
    a[i][6 + i] = 1.0;
  }
  for (int c = 0; c < 6; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 6; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    std::swap(a[c], a[pivot]);
    const double d = a[c][c];
    for (double& v : a[c]) v /= d;
    for (int r = 0; r < 6; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int k = 0; k < 12; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Matrix6 X;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) X(i + 1, j + 1) = a[i][6 + j];
  return X;
}

// T·M·T: element (i, j) times T(i)·T(j).
Matrix6 mirrored(const Matrix6& M) {
  Matrix6 X;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) X(i, j) = T[static_cast<std::size_t>(i - 1)] * T[static_cast<std::size_t>(j - 1)] * M(i, j);
  return X;
}

void expect_near(const Matrix6& got, const Matrix6& want, double relative, const char* what) {
  double scale = 0.0;
  for (double v : want.a) scale = std::max(scale, std::fabs(v));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(got(i, j), want(i, j), relative * scale) << what << " (" << i << ", " << j << ")";
}

struct Reversal : OpticsLine {
  explicit Reversal(BuildVariant variant) : OpticsLine(variant) {
    c.CALC_DIMENSION = 6;
    start_beam(10.0, 5.0, 4.0, 9.0);
    // A momentum spread of 1e-3 correlated with x, x' and l: a start beam that every coordinate of
    // the reversal touches.
    b.S(6, 6) = 1e-6;
    b.S(5, 5) = 4.0;
    b.S(1, 6) = b.S(6, 1) = 1.2e-3;
    b.S(2, 6) = b.S(6, 2) = -2e-7;
    b.S(5, 6) = b.S(6, 5) = 5e-4;
    b.S(1, 3) = b.S(3, 1) = 0.5;
    EKEL_START(p);
  }
  // The line of every element kind whose reversal differs: drift, quadrupole, dipole between pole
  // faces, solenoid, skew quadrupole multipole, rotation and a horizontal plane matrix of
  // determinant 1 with an unequal diagonal.
  void line() {
    drift(500.0);
    quad(-0.003, 200.0);
    drift(300.0);
    add(7, 12.0, 2000.0);
    dipole(30.0, 2000.0);
    add(7, -5.0, 2000.0);
    drift(400.0);
    add(23, 400.0, 1.5e-3);  // solenoid K = 1.5e-3 /mm
    add(22, 0.0, 4e-4, 2);  // skew quadrupole kick
    add(11, 0.0, 20.0);  // rotation by 20°
    const int m = add(9, 2.0, -0.001);
    table.param(m, 6) = 300.0;  // ((2, 300), (−0.001, 0.35)): det = 0.7 + 0.3 = 1
    table.param(m, 7) = 0.35;
    quad(0.002, 250.0);
    drift(600.0);
  }
  // Blocks: one walked twice and one mirrored (forward, then backward), each holding a solenoid,
  // a rotation and a quadrupole.
  void blocks() {
    for (const int passes : {2, -1}) {
      add(13, 0.0, 0.0, passes);
      drift(200.0);
      add(23, 300.0, -1e-3);
      add(11, 0.0, -35.0);
      quad(0.0025, 150.0);
      add(13);
    }
    drift(250.0);
  }
  void TestBody() override {}
};

TEST(LineReversal, ReversedLineIsTheMirroredInverseAndGivesTheStartBeamBack) {
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier})
    for (const bool with_blocks : {false, true}) {
      SCOPED_TRACE(variant == BuildVariant::Later ? "later build" : "earlier build");
      SCOPED_TRACE(with_blocks ? "with blocks" : "without blocks");
      Reversal r(variant);
      Program& p = r.p;
      r.line();
      if (with_blocks) r.blocks();
      const Matrix6 S0 = p.TRANSFER_MATRICES.START_BEAM;
      ASSERT_EQ(r.run(), ENGINE_DONE);
      const Matrix6 R_forward = r.R();
      ASSERT_NE(R_forward(1, 3), 0.0) << "the line couples the planes";

      commands::REVERT(p);
      ASSERT_EQ(MATRIX(p), ENGINE_DONE);
      expect_near(r.R(), mirrored(inverse(R_forward)), 1e-9, "T·R⁻¹·T");
      expect_near(p.TRANSFER_MATRICES.CURRENT_BEAM, mirrored(S0), 1e-9, "T·S0·T");
      // The start beam's momentum spread leaves with x as it came: σ16 keeps its sign under T.
      EXPECT_NEAR(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 6), 1.2e-3, 1e-9);

      // Turned twice, the line is the forward one again.
      commands::REVERT(p);
      ASSERT_EQ(MATRIX(p), ENGINE_DONE);
      expect_near(r.R(), R_forward, 1e-9, "R after two reversals");
    }
}

// A line whose end element lies inside a block cannot be turned: REVERT says so and leaves the
// line and its start beam as they were.
TEST(LineReversal, ALineWhoseEndCutsABlockStaysWithItsBeam) {
  Reversal r(BuildVariant::Later);
  Program& p = r.p;
  r.blocks();
  VARUS(p);  // pairs the brackets
  p.CALC_CONTROL.END_ELEMENT = 4;  // the solenoid, inside the first block
  const ElementTable before = p.ELEMENT_TABLE;
  const Matrix6 S0 = p.TRANSFER_MATRICES.START_BEAM;
  commands::REVERT(p);
  EXPECT_NE(r.output().find("der Bereich schneidet einen Block"), std::string::npos) << r.output();
  for (int e = 1; e <= before.count; ++e) {
    EXPECT_EQ(p.ELEMENT_TABLE.type(e), before.type(e)) << e;
    EXPECT_EQ(p.ELEMENT_TABLE.param(e, 5), before.param(e, 5)) << e;
  }
  expect_near(p.TRANSFER_MATRICES.START_BEAM, S0, 0.0, "the start beam");
}

}  // namespace
}  // namespace tarvo::testing

/*
 * Checks that compressing a ring with KOMP keeps its optics: engine runs over the compressed line
 * are compared with runs over the uncompressed ring, entry by entry and relative to the largest
 * entry. The compressed line holds numbered matrix elements (type 12) between the copied kicks and
 * generators, and the original elements follow END_ELEMENT with negative types. Several turns or
 * superperiods must equal the matching power of the one-period matrix. EXPA restores the line and
 * carries edited kick strengths back to the original elements, while a refused compression leaves
 * everything as it was.
 */
#include "ring/compression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "compressed_line.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"

namespace tarvo {
namespace {

using testing::CompressedLine;

// Largest |a(i,j) − b(i,j)| over the 6×6 block, relative to the largest |a(i,j)|.
double relative_difference(const Matrix6& a, const Matrix6& b) {
  // Worked case: entries up to 2 with a largest error of 2e-13 give 1e-13.
  double scale = 0.0, diff = 0.0;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      scale = std::max(scale, std::fabs(a(i, j)));
      diff = std::max(diff, std::fabs(a(i, j) - b(i, j)));
    }
  return diff / scale;
}

// Builds M^n by multiplying M onto the running product n times; n = 0 returns the identity.
Matrix6 power(const Matrix6& M, int n) {
  Matrix6 R = Matrix6::identity();
  for (int k = 0; k < n; ++k) R = testing::product(M, R);
  return R;
}

struct RingCompression : CompressedLine {
  // One-turn matrix and end beam of a full engine run over `turns` passes of the line.
  Matrix6 turn_matrix(int turns) {
    // PERIOD_COUNT tells MATRIX how many passes of the line to run.
    c.PERIOD_COUNT = static_cast<std::int16_t>(turns);
    EXPECT_EQ(MATRIX(p), 0) << output();
    return R();
  }
};

TEST_F(RingCompression, OneTurnMatrixBeamAndKickCopiesMatchTheUncompressedRing) {
  ring(8, true, true);
  VARUS(p);
  const Matrix6 uncompressed = turn_matrix(1);
  const Matrix6 beam = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const int N = table.count;

  int status = -1;
  EXPECT_EQ(KOMP(p, 1, status), KOMP_DONE) << output();
  EXPECT_EQ(c.COMPRESSION_STATE, 1);
  EXPECT_EQ(c.COMPRESSED_END, c.END_ELEMENT);
  // The compressed elements occupy 2..END_ELEMENT, and the N − 1 original elements after the first
  // are parked behind them.
  EXPECT_EQ(table.count, N + c.END_ELEMENT - 1);
  int matrices = 0, kicks = 0, generators = 0;
  for (int i = 2; i <= c.END_ELEMENT; ++i) {
    const int type = table.type(i);
    if (type == 12) {
      // Matrix elements are numbered in order through their subtype, starting at 11.
      EXPECT_EQ(table.subtype(i), 11 + matrices);
      ++matrices;
    }
    if (type == 21 || type == 15) ++kicks;
    if (type == 39) ++generators;
  }
  EXPECT_EQ(kicks, 8 + 1);  // eight sextupoles and the buncher
  EXPECT_EQ(generators, 2);
  EXPECT_GE(matrices, 8);
  for (int i = c.END_ELEMENT + 1; i <= table.count; ++i) EXPECT_LT(table.type(i), 0) << i;
  // The buncher copy keeps its generator.
  for (int i = 2; i <= c.END_ELEMENT; ++i)
    if (table.type(i) == 15) EXPECT_EQ(table.second_text(i).trimmed(), "FG1");

  const Matrix6 compressed = turn_matrix(1);
  EXPECT_LT(relative_difference(uncompressed, compressed), 1e-12);
  EXPECT_LT(relative_difference(beam, p.TRANSFER_MATRICES.CURRENT_BEAM), 1e-12);
}

TEST_F(RingCompression, HundredTurnsGiveTheHundredthPowerAndTheSameRay) {
  ring(8, true, false);
  for (int i = 2; i <= table.count; ++i)
    if (table.type(i) == 21) table.param(i, 5) *= 0.05;  // weak enough for a bounded ray
  b.start_trajectory = {1.0, 2e-4, -0.5, 1e-4, 0.0, 0.0};
  VARUS(p);
  const Matrix6 hundred = turn_matrix(100);
  const auto ray = b.running_trajectory;

  int status = -1;
  // Requesting 100 turns sets PERIOD_COUNT, so a single MATRIX run must reproduce the hundredth
  // power of the one-turn matrix.
  KOMP(p, 100, status);
  ASSERT_EQ(status, KOMP_DONE);
  EXPECT_EQ(c.PERIOD_COUNT, 100);
  EXPECT_EQ(MATRIX(p), 0);
  EXPECT_LT(relative_difference(hundred, R()), 1e-9);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.running_trajectory[static_cast<std::size_t>(k)], ray[static_cast<std::size_t>(k)], 1e-9) << k;
}

TEST_F(RingCompression, SuperPeriodsGiveThePowerOfThePeriod) {
  constexpr int P = 4;
  ring(2, false, false);  // two cells of 45°: a quarter of the ring
  // The period spans two 45° cells, 90° in total, so the preparation pass finds 360/90 = 4
  // superperiods.
  c.PERIOD_FIRST = 2;
  c.PERIOD_LAST = table.count;
  p.RUN_FLAGS.normal_period = true;
  VARUS(p);
  ASSERT_EQ(c.SUPERPERIODS, P);
  const Matrix6 period = turn_matrix(1);
  int status = -1;
  KOMP(p, 1, status);
  ASSERT_EQ(status, KOMP_DONE);
  // Compression folds the superperiods into the matrices: SUPERPERIODS drops to 1 and the 4 is
  // kept in SAVED_PERIOD_COUNT.
  EXPECT_EQ(c.SUPERPERIODS, 1);
  EXPECT_EQ(c.SAVED_PERIOD_COUNT, P);
  EXPECT_LT(relative_difference(power(period, P), turn_matrix(1)), 1e-12);
}

TEST_F(RingCompression, ACompressionMadeInFourDimensionsKeepsTheDispersion) {
  ring(8, true, false);
  VARUS(p);
  c.CALC_DIMENSION = 6;
  const Matrix6 full = turn_matrix(1);
  // The compression is made in four dimensions, yet the later 6D run must still show the nonzero
  // R16 of the full ring.
  c.CALC_DIMENSION = 4;
  int status = -1;
  KOMP(p, 1, status);
  ASSERT_EQ(status, KOMP_DONE);
  EXPECT_EQ(c.CALC_DIMENSION, 4);
  c.CALC_DIMENSION = 6;
  const Matrix6 compressed = turn_matrix(1);
  EXPECT_NE(full(1, 6), 0.0);
  EXPECT_LT(relative_difference(full, compressed), 1e-12);
}

TEST_F(RingCompression, The991stStretchIsRefusedAndTheLineStaysAsItWas) {
  for (int k = 0; k < 993; ++k) {
    drift(100.0);
    add(21, 0.0, 0.001 * (k % 3 + 1), 3);
  }
  // END_ELEMENT stops three elements before the end of the table, so the comparison also covers
  // elements outside the compressed range.
  c.END_ELEMENT = table.count - 3;  // a part of the line, given back unchanged
  VARUS(p);
  const Snapshot before = snapshot();
  int status = -1;
  EXPECT_EQ(KOMP(p, 1, status), KOMP_NO_MATRIX_ROOM);
  EXPECT_EQ(status, KOMP_NO_MATRIX_ROOM);
  expect_same_line(before);
}

TEST_F(RingCompression, TheExpansionGivesTheLineBackWithTheKickStrengthsOfTheCopies) {
  ring(8, true, true);
  VARUS(p);
  const Snapshot before = snapshot();
  int status = -1;
  KOMP(p, 3, status);
  ASSERT_EQ(status, KOMP_DONE);
  // Change one sextupole copy and the buncher copy.
  int sextupole = 0, buncher = 0;
  for (int i = 2; i <= c.END_ELEMENT; ++i) {
    if (table.type(i) == 21 && sextupole == 0) sextupole = i;
    if (table.type(i) == 15) buncher = i;
  }
  ASSERT_GT(sextupole, 0);
  ASSERT_GT(buncher, 0);
  table.param(sextupole, 5) = 0.123;
  table.param(buncher, 5) = 0.456;
  EXPA(p);
  EXPECT_EQ(c.COMPRESSION_STATE, 0);
  EXPECT_FALSE(p.COMPRESSION_STORE.valid);
  Snapshot expected = before;
  // Edits made to the copies reach the original elements: the first sextupole and the buncher.
  expected.table->param(first_sextupole, 5) = 0.123;
  expected.table->param(buncher_element, 5) = 0.456;
  expect_same_line(expected);
}

TEST_F(RingCompression, AnUnstableRingOverflowsWithItsTurnNamedAndAStableOneRunsThrough) {
  ring(8, false, false);
  for (int i = 2; i <= table.count; ++i)
    if (table.type(i) == 21) table.param(i, 5) = 0.0;
  VARUS(p);
  int status = -1;
  KOMP(p, 30000, status);
  ASSERT_EQ(status, KOMP_DONE);
  EXPECT_EQ(MATRIX(p), 0) << output();
  EXPA(p);

  // Quadrupoles three times as strong: |R11 + R22| > 2 over a turn, so the matrix of n turns grows
  // as λⁿ with λ = |t| + sqrt(t² − 1), t = (R11 + R22)/2, and leaves the range of doubles
  // (1.8e308 = e^709.8) after about 709.8 / ln λ turns.
  for (int i = 2; i <= table.count; ++i)
    if (table.type(i) == 3) table.param(i, 5) *= 3.0;
  const Matrix6 turn = turn_matrix(1);
  const double t = std::max(std::fabs(turn(1, 1) + turn(2, 2)), std::fabs(turn(3, 3) + turn(4, 4))) / 2.0;
  ASSERT_GT(t, 1.0);
  const double lambda = t + std::sqrt(t * t - 1.0);
  // Example: λ = 2 gives 709.8 / ln 2 ≈ 1024 turns before an entry leaves the range of doubles.
  const double expected = 709.8 / std::log(lambda);
  KOMP(p, 30000, status);
  ASSERT_EQ(status, KOMP_DONE);
  EXPECT_NE(MATRIX(p), 0);
  const std::string out = output();
  const std::string text = "Matrix der komprimierten Struktur läuft im Umlauf";
  const std::size_t at = out.find(text);
  ASSERT_NE(at, std::string::npos) << out;
  // The turn number follows directly after the message and is read from up to six characters.
  const int reported = std::stoi(out.substr(at + text.size(), 6));
  // The size of the matrix elements beside λⁿ moves the turn by a few at most.
  EXPECT_NEAR(reported, expected, 0.1 * expected + 3.0);
}

TEST_F(RingCompression, KompWithTurnsOnlySetsTheTurnsAndAnotherKindIsLeftAlone) {
  ring(2, false, false);
  VARUS(p);
  int status = -1;
  KOMP(p, 1, status);
  const int end = c.END_ELEMENT;
  // On a line that is already compressed, a second KOMP only changes the turn count and keeps
  // END_ELEMENT.
  KOMP(p, 7, status);
  EXPECT_EQ(status, KOMP_DONE);
  EXPECT_EQ(c.PERIOD_COUNT, 7);
  EXPECT_EQ(c.END_ELEMENT, end);
  EXPA(p);
  EXPECT_EQ(DRAHT(p, 1), 0);
  ASSERT_EQ(c.COMPRESSION_STATE, 2);
  const int wire_end = c.END_ELEMENT;
  // On a wire (state 2), neither KOMP nor SPARTA changes the compression state or END_ELEMENT.
  EXPECT_EQ(KOMP(p, 1, status), KOMP_DONE);
  SPARTA(p, 1, 0);
  EXPECT_EQ(c.COMPRESSION_STATE, 2);
  EXPECT_EQ(c.END_ELEMENT, wire_end);
}

}  // namespace
}  // namespace tarvo

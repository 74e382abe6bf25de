/*
 * Checks how VARUS builds the function-generator table from support-point elements of type 39. In
 * these tests a labelled point starts a generator and the points after it add segments to it.
 * After each run the tests read FGEN_COUNTS, FGEN_ELEMENT, FGEN_CURSOR and the FgenSegment records
 * with their start, end, law and the coefficients A, B and C. INTT is also called directly with an
 * FgenWork to convert one point's law and time.
 */
#include "model/function_generators.h"

#include <gtest/gtest.h>

#include "line_fixture.h"
#include "model/preparation_pass.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct GeneratorTest : LineFixture {
  // A support point: time in ms (or revolutions), value, law as subtype.
  int point(double time, double value, int law = 1, std::string_view label = "") {
    // Time goes into parameter 4 and value into parameter 5, so segment ends come out in seconds:
    // a time of 5 gives 0.005.
    return add(39, time, value, law, label);
  }
  const FgenSegment& segment(int k) const { return p.FGEN_TABLE.segment[static_cast<std::size_t>(k)]; }
  int generators() const { return p.FGEN_COUNTS.generator_count; }
};

TEST_F(GeneratorTest, ASingleSupportPointGivesTwoConstantRecords) {
  // One point yields two constant records at A = 2, one before it from -NO_VALUE to 0.005 and one
  // after it up to NO_VALUE.
  const int g = point(5, 2, 1, "FG1");
  VARUS(p);
  EXPECT_EQ(generators(), 1);
  EXPECT_EQ(p.FGEN_TABLE.FGEN_ELEMENT[1], g);
  EXPECT_EQ(p.FGEN_TABLE.FGEN_CURSOR[1], 1);
  EXPECT_EQ(segment(1).start, -NO_VALUE);
  EXPECT_EQ(segment(1).end, 0.005);
  EXPECT_EQ(segment(1).A, 2.0);
  EXPECT_EQ(segment(2).start, 0.005);
  EXPECT_EQ(segment(2).end, NO_VALUE);
  EXPECT_EQ(segment(2).law, 1);
  EXPECT_EQ(segment(2).A, 2.0);
}

TEST_F(GeneratorTest, LinearQuadraticAndZeroWidthSegments) {
  point(0, 0, 1, "LIN");
  // With law 2 from (0, 0) to (10 ms, 1) the slope is B = 1 / 0.01 = 100. Generator 1 fills
  // records 1 to 3, so generator 2 starts at record 4.
  point(10, 1, 2);
  point(0, 0, 1, "QUAD");
  const int q = point(10, 1, 3);
  table.param(q, 6) = 1.0;
  point(5, 7, 2);  // not later than the point before: a constant segment of zero width
  VARUS(p);
  EXPECT_EQ(generators(), 2);
  EXPECT_DOUBLE_EQ(segment(2).B, 100.0);
  EXPECT_DOUBLE_EQ(segment(2).A, 0.0);
  EXPECT_EQ(p.FGEN_TABLE.FGEN_CURSOR[2], 4);
  EXPECT_DOUBLE_EQ(segment(5).C, -10000.0);
  const FgenSegment& r = segment(5);
  // A + B·t + C·t² at t = 0.01 s must reach the end value 1, whatever split of B and C the
  // quadratic law uses.
  EXPECT_NEAR(r.A + r.B * 0.01 + r.C * 0.0001, 1.0, 1e-12);
  EXPECT_EQ(segment(6).law, 1);
  EXPECT_EQ(segment(6).start, segment(6).end);
  EXPECT_EQ(segment(6).A, 7.0);
  EXPECT_EQ(segment(7).A, 7.0);  // closing record
}

TEST_F(GeneratorTest, OnlyPointsDirectlyAfterTheirGeneratorCount) {
  point(1, 1, 1, "G1");
  point(2, 2, 2);
  // The -39 point ends G1, so G1 keeps records 1 to 3 and its last value 2. REV gives no
  // generator, so G2 becomes generator 2 and starts at record 4.
  add(-39, 3, 3);  // switched off: closes the generator
  point(4, 4, 2);  // ignored
  point(10, 1, 101, "REV");  // revolutions in a straight line: given up
  point(20, 2, 102);
  point(1, 5, 1, "G2");
  VARUS(p);
  EXPECT_EQ(generators(), 2);
  EXPECT_EQ(segment(3).end, NO_VALUE);
  EXPECT_EQ(segment(3).A, 2.0);
  EXPECT_EQ(p.FGEN_TABLE.FGEN_CURSOR[2], 4);
  EXPECT_EQ(segment(4).A, 5.0);
}

TEST_F(GeneratorTest, RevolutionsAreConvertedWithTheRevolutionTime) {
  // These are set by hand rather than by VARUS, so INTT has a revolution length to convert with.
  p.TIME_STATE.LINE_LENGTH_SP = 216000.0f;
  p.TIME_STATE.LINE_TURNS = 1.0f;
  FgenWork work;
  const int e = point(10, 0, 101);
  std::int32_t law = 0;
  double time = 0;
  INTT(p, work, e, law, time);
  EXPECT_EQ(law, 1);
  EXPECT_NEAR(time, 10 * 0.1 * 216000 / (10 * SPEED_OF_LIGHT), 1e-15);
  EXPECT_TRUE(work.open);
  // The law is the subtype less 100 (101 gives 1, 199 gives 99).
  table.subtype(e) = 199;
  INTT(p, work, e, law, time);
  EXPECT_EQ(law, 99);
  EXPECT_GT(time, 1e20);
}

TEST_F(GeneratorTest, TooManyGeneratorsAreReported) {
  for (int g = 0; g < 9; ++g) point(1, g, 1, numbered("G", g));
  VARUS(p);
  EXPECT_EQ(generators(), 8);
  EXPECT_NE(output().find(" +++ Fehler: es sind schon  8 Funktionsgeneratoren definiert (mfgen); exit"),
            std::string::npos);
}

TEST_F(GeneratorTest, DrivenElementsAreLinkedByTheGeneratorLabel) {
  // The drift labelled FG1 comes before the generator with the same label. The buncher that names
  // FG1 therefore gets index 0, while the multipole naming FG2 gets 2.
  const int wrong = drift(1, "FG1");
  point(1, 1, 1, "FG1");
  point(1, 1, 1, "FG2");
  const int m = add(21, 0, 0, 2);
  table.second_text(m) = "FG2";
  const int b = add(15);
  table.second_text(b) = "FG1";  // names the drift, which comes first
  VARUS(p);
  EXPECT_EQ(p.ELEMENT_AUX.GENERATOR_INDEX[m], 2);
  EXPECT_EQ(p.ELEMENT_AUX.GENERATOR_INDEX[b], 0);
  (void)wrong;
  // A line without generator elements leaves the table as it was.
  table.type(3) = 2;
  // Turning both points into drifts leaves no generator elements, yet the count from the previous
  // run stays at 2.
  table.type(4) = 2;
  VARUS(p);
  EXPECT_EQ(generators(), 2);
}

}  // namespace
}  // namespace tarvo

/*
 * Checks the element queries on small lines built with the LineFixture helpers: label search,
 * lengths, walked totals and position lookup, partner search in a window, pole-face radius against
 * extra deflection, label twins, extended labels, the sign helpers and row definition, each
 * against hand-worked numbers.
 */
#include "model/element_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line_fixture.h"
#include "model/element_definition.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct QueriesTest : LineFixture {};

TEST_F(QueriesTest, LabconFindsExactLabelsFromAStartingElement) {
  // Indices 2 to 9 are drifts, with QF at 4 and 9; LABCON answers one below the index, so a search
  // from 5 finds 8 and from 0 finds 3, while lower case or an absent label gives 0.
  for (int k = 2; k <= 9; ++k) drift(1, k == 4 || k == 9 ? "QF" : "D");
  EXPECT_EQ(LABCON(p, "QF", 5), 8);
  EXPECT_EQ(LABCON(p, "QF", 0), 3);
  EXPECT_EQ(LABCON(p, "qf", 0), 0);
  EXPECT_EQ(LABCON(p, "NONE", 0), 0);
}

TEST_F(QueriesTest, LengthsOfElementKinds) {
  const int d = add(-2, 100);
  const int dipole = add(5, 30, 1000);
  const int back = add(5, -30, 1000);
  const int matrix = add(32, -30, 1000);
  const int matrix_straight = add(12, 250, 0);
  EXPECT_EQ(ELNG(p, d), 0.0);
  // Angle 30 and radius 1000 give the arc 30·π/180·1000 ≈ 523.599; a negative angle makes the
  // length negative for type 5 but not for type 32, and type 12 with radius 0 keeps its length of
  // 250.
  EXPECT_NEAR(ELNG(p, dipole), 523.5987756, 1e-6);
  EXPECT_NEAR(ELNG(p, back), -523.5987756, 1e-6);
  EXPECT_NEAR(ELNG(p, matrix), 523.5987756, 1e-6);
  EXPECT_EQ(ELNG(p, matrix_straight), 250.0);
  EXPECT_EQ(ELNG(p, 0), ELNG(p, 1));
  EXPECT_EQ(ELNG(p, table.count + 5), ELNG(p, table.count));
}

TEST_F(QueriesTest, StretchTotalsAndPositionsFollowTheWalk) {
  const int open = add(13, 0, 0, 2);
  const int d1 = drift(100);
  const int bend = add(5, 10, 1000);
  const int close = add(13);
  table.link(open) = close;
  table.link(close) = open;
  const int d2 = drift(50);
  double len = 0, ang = 0;
  // The subtype-2 block is walked twice, so the 100 mm drift and the arc 10·1000·DEGREE ≈ 174.53
  // each count twice before the 50 mm drift, and the angle sums to 20.
  ELLANG(p, 1, table.count, len, ang);
  const double arc = 10 * 1000 * DEGREE;
  EXPECT_NEAR(len, 2 * (100 + arc) + 50, 1e-9);
  EXPECT_NEAR(ang, 20.0, 1e-12);

  int i = -1;
  double l = 0, ds = -1;
  ELNUM(p, 0.0, i, l, ds);
  EXPECT_EQ(i, d1);
  EXPECT_EQ(ds, 0.0);
  ELNUM(p, 100.0, i, l, ds);  // a boundary belongs to the element that starts there
  EXPECT_EQ(i, bend);
  EXPECT_NEAR(ds, 0.0, 1e-12);
  ELNUM(p, 1e6, i, l, ds);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ds, 0.0);
  (void)d2;
}

TEST_F(QueriesTest, PartnersOfSlitsMonitorsAndPositionMarks) {
  for (int k = 2; k <= 12; ++k) drift(1);
  table.type(8) = 18;
  table.type(10) = 17;
  table.type(12) = 18;
  // Element 10 (type 17) has a type-18 element two before it and another two after it; the window
  // −2..3 yields the one before.
  EXPECT_EQ(ELPART(p, 10, -2, 3), 8);
  table.type(5) = 16;
  table.subtype(5) = -4;
  table.type(6) = 16;
  table.subtype(6) = 5;
  // With subtype −4 the neighbour at 6 is refused and the element itself comes back; subtype 4
  // accepts it.
  EXPECT_EQ(ELPART(p, 5, -1, 2), 5);
  table.subtype(5) = 4;
  EXPECT_EQ(ELPART(p, 5, -1, 2), 6);
}

// Two grids, each a horizontal monitor with its vertical monitor right behind it, four elements
// apart: every monitor is paired with its own partner, in every window, and never with the other
// grid's; a third horizontal monitor right after a pair finds no free partner.
TEST_F(QueriesTest, EveryMonitorHasItsOwnPartnerAndNoneIsShared) {
  for (int k = 2; k <= 12; ++k) drift(1);
  const int h1 = 3, v1 = 4, h2 = 7, v2 = 8, h3 = 9;
  for (int m : {h1, h2, h3}) table.type(m) = 29;
  for (int m : {v1, v2}) table.type(m) = 30;
  struct Case {
    int element, lo, hi, partner;
  };
  // h3 can only reach v2, which is already taken by h2, so it returns itself; h1 in the window
  // −1..0 cannot see v1 at +1.
  const Case cases[] = {{h1, -3, 2, v1}, {v1, -3, 2, h1}, {h2, -3, 2, v2}, {v2, -3, 2, h2}, {h2, -1, 2, v2},
                        {v1, -2, 2, h1}, {h3, -3, 2, h3}, {v2, -1, 2, h2}, {h1, -1, 0, h1}};
  for (const Case& c : cases) EXPECT_EQ(ELPART(p, c.element, c.lo, c.hi), c.partner) << c.element << " " << c.lo;
  table.type(v1) = -30;  // a switched-off monitor still pairs
  EXPECT_EQ(ELPART(p, h2, -3, 2), v2);
  EXPECT_EQ(ELPART(p, h1, -1, 2), v1);
}

TEST_F(QueriesTest, PoleFaceRadiusAndExtraDeflectionAreInverse) {
  const int face = add(7, 0, 1000);
  const int dipole = add(5, 20, 2000);
  double dphi = 0;
  EXPECT_EQ(D_KWIN(p, dipole, dphi), dipole);
  EXPECT_NEAR(dphi, 20 * DEGREE, 1e-12);
  table.param(face, 5) = 1500;
  // D_KRAD works the other way from D_KWIN: the face radius changed to 1500 is set back to 1000
  // from the 20° deflection.
  EXPECT_EQ(D_KRAD(p, dipole, dphi), dipole);
  EXPECT_NEAR(table.param(face, 5), 1000.0, 1e-9);
  // A pole face of radius 0 gives no finite deflection: nothing is computed.
  table.param(face, 5) = 0;
  double untouched = 7;
  EXPECT_EQ(D_KWIN(p, dipole, untouched), 0);
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(D_KWIN(p, face, untouched), 0);
}

TEST_F(QueriesTest, LabelTwinsOfMagnetLikeElements) {
  const int q1 = add(3, 100, 0.1, 0, "QD");
  drift(10);
  const int q2 = add(2, 100, 0, 0, "QD");
  const int skew = add(4, 100, 0, 0, "SK");
  add(4, 100, 0, 0, "SK");
  const int tilde = add(3, 1, 0, 0, "~");
  add(3, 1, 0, 0, "~");
  // Only the type-3 QD finds its twin, the later QD; a negative or switched-off start, types 2 and
  // 4, the label ~ and indices 0 and 1 all give 0.
  EXPECT_EQ(LAB_TWIN(p, q1), q2);
  EXPECT_EQ(LAB_TWIN(p, -q1), 0);
  EXPECT_EQ(LAB_TWIN(p, q2), 0);  // a drift does not qualify
  EXPECT_EQ(LAB_TWIN(p, skew), 0);
  EXPECT_EQ(LAB_TWIN(p, tilde), 0);
  table.type(q1) = -3;
  EXPECT_EQ(LAB_TWIN(p, q1), 0);
  EXPECT_EQ(LAB_TWIN(p, 1), 0);
  EXPECT_EQ(LAB_TWIN(p, 0), 0);
}

TEST_F(QueriesTest, ExtendedLabelsAreShownSetAndKeptWithinTheirWidth) {
  const int e = add(3, 1, 0, 0, "Q1");
  // Mode 2 sets the xl text; mode 3 with last argument 1 copies the 16-character label into the
  // xxl text, and a 40-character text is cut to 32.
  EXPECT_EQ(LABEL_EXT(p, e, 2, "abcdefghijkl", 12, 0), 0);
  EXPECT_EQ(LABEL_EXT(p, e, 3, "", 0, 1), 0);
  EXPECT_EQ(table.ELEMENT_TEXT[e].xxl_length, 16);
  EXPECT_EQ(LABEL_EXT(p, e, 2, std::string(40, 'x'), 40, 0), 0);
  EXPECT_EQ(table.ELEMENT_TEXT[e].xl_length, 32);
  // Mode 4, or mode 1 with last argument 5, returns 336; elements 1 and 20001 return 129.
  EXPECT_EQ(LABEL_EXT(p, e, 4, "x", 1, 0), 336);
  EXPECT_EQ(LABEL_EXT(p, e, 1, "x", 1, 5), 336);
  EXPECT_EQ(LABEL_EXT(p, 1, 0, "", 0, 0), 129);
  EXPECT_EQ(LABEL_EXT(p, 20001, 0, "", 0, 0), 129);
  EXPECT_EQ(LABEL_EXT(p, e, 2, "abc", 3, 0), 0);
  clear_output();
  EXPECT_EQ(LABEL_EXT(p, e, 0, "", 0, 0), 0);
  EXPECT_EQ(output(), " Label: \"Q1              \"\n  ..xl: \"abc\"\n ..xxl: \"Q1              \"\n");
}

TEST_F(QueriesTest, SignAndMagnitudeHelpers) {
  EXPECT_EQ(SIGNUM(0.0), 1.0);
  EXPECT_EQ(SIGNUM(-0.0), 1.0);
  EXPECT_EQ(SIGNUM(-7.3), -1.0);
  EXPECT_EQ(SIGNUM(1e-300), 1.0);
  EXPECT_TRUE(std::isnan(SIGNUM(std::nan(""))));
  // ZUKLEIN raises magnitudes below 1e-38 to ±1e-38 and keeps zero; SIGNUM counts both zeros as
  // positive.
  EXPECT_EQ(ZUKLEIN(3e-40), 1e-38);
  EXPECT_EQ(ZUKLEIN(-3e-40), -1e-38);
  EXPECT_EQ(ZUKLEIN(0.0), 0.0);
  EXPECT_EQ(ZUKLEIN(1e-38), 1e-38);
  EXPECT_EQ(ZUKLEIN(2.5), 2.5);
}

TEST_F(QueriesTest, DefeleWritesWholeRowsAndAppends) {
  table.count = 100;
  p.CALC_CONTROL.END_ELEMENT = 100;
  table.link(101) = 77;
  // Index 0 appends at count+1 and moves END_ELEMENT along; the link preset at 101 survives, and
  // the float parameter is stored widened.
  EXPECT_EQ(DEFELE(p, 0, "AB", 5, 3, 1, 0.1f, 2.0f, 0, 0, 0), 0);
  EXPECT_EQ(table.count, 101);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 101);
  EXPECT_EQ(table.param(101, 4), static_cast<double>(0.1f));
  EXPECT_EQ(table.label(101).view(), "AB              ");
  EXPECT_EQ(table.link(101), 77);
  EXPECT_TRUE(table.ELEMENT_NOMEN[101].is_blank());
  // An index past count+1 adds nothing; a full table returns 1.
  EXPECT_EQ(DEFELE(p, 105, "X", 0, 2, 0, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(table.count, 101);
  table.count = MAX_ELEMENTS;
  EXPECT_EQ(DEFELE(p, 0, "X", 0, 2, 0, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(table.count, MAX_ELEMENTS);
}

}  // namespace
}  // namespace tarvo

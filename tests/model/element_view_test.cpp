// The element type table, the flat element record view, the sextupole harmonics and the random
// stripper position.
#include "model/element_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "line_fixture.h"
#include "model/element_types.h"
#include "model/field_values.h"
#include "model/sextupole_patterns.h"
#include "optics/stripper_position.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct ViewTest : LineFixture {
  // Fails the test unless GETELEMENT returns 0, then hands back the view for the given plane.
  ElementView view(int n, int plane = 1) {
    ElementView v;
    EXPECT_EQ(GETELEMENT(p, n, v, plane), 0);
    return v;
  }
};

TEST_F(ViewTest, TypeTableSharesIdentifiersOfPairedTypes) {
  // The paired types 5 and 6, and 7, 8, 27 and 28, share one identifier, and a negative code maps
  // to its type.
  EXPECT_EQ(element_type(5).identifier, "SBEND");
  EXPECT_EQ(element_type(6).identifier, "SBEND");
  for (int t : {7, 8, 27, 28}) EXPECT_EQ(element_type(t).identifier, "POLE_FACE_ROTATION");
  EXPECT_EQ(element_type(-3).identifier, "QUADRUPOLE");
  EXPECT_EQ(element_type(24).long_name, "unspecified #24");
  EXPECT_EQ(element_type(40).identifier, "#40");
  // Types without a name read as #n, padded to 32 characters in type_identifier; type 0 has no
  // identifier.
  EXPECT_EQ(type_identifier(16).view(), "#16" + std::string(29, ' '));
  EXPECT_EQ(element_type(0).identifier, "");
}

TEST(TypeCodes, EachCodeStandsForTheTypeItHoldsOrForNone) {
  // Plain, switched off (negative) and parked (753 ± type) codes hold an element; the codes
  // between, and the ends of the int range, hold none.
  const std::pair<int, int> cases[] = {
      {3, 3},     {40, 40},     {-1, 1},     {-40, 40},  {753 + 5, 5},        {753 - 5, 5},
      {754, 1},   {793, 40},    {713, 40},   {752, 1},   {0, 0},              {41, 0},
      {-41, 0},   {712, 0},     {753, 0},    {794, 0},   {-754, 0},           {INT_MAX, 0},
      {INT_MIN, 0}, {INT_MIN + 1, 0},
  };
  for (const auto& [code, type] : cases) {
    // Worked codes: 758 and 748 hold type 5, 793 and 713 hold type 40, and 712, 753 and 794 hold
    // nothing.
    EXPECT_EQ(element_type_of_code(code), type) << code;
    EXPECT_EQ(element_type_code(code), type != 0) << code;
  }
}

TEST_F(ViewTest, StrengthsAndNormalisedValues) {
  const int q = add(3, 200, 0.01);
  ElementView v = view(q);
  // Length 200 mm and strength 0.01 give k1l −20 and a length of 0.2 m; norm carries the opposite
  // sign in plane 1 and flips again in plane 2.
  EXPECT_NEAR(v.k1l, -20.0, 1e-12);
  EXPECT_NEAR(v.norm, 20.0, 1e-12);
  EXPECT_NEAR(view(q, 2).norm, -20.0, 1e-12);
  EXPECT_NEAR(v.length, 0.2, 1e-15);
  EXPECT_EQ(v.parent.view(), "\"K1L\"   ");
  EXPECT_TRUE(v.magnet);
  table.param(q, 5) = -0.01;
  EXPECT_NEAR(view(q).k1l, 20.0, 1e-12);
  EXPECT_NEAR(view(q).norm, -20.0, 1e-12);
  const int sext = add(21, 0, 0.5, 3);
  v = view(sext);
  EXPECT_EQ(v.k2l, -0.5);
  EXPECT_EQ(v.norm, 0.5);
  EXPECT_EQ(view(sext, 2).norm, -0.5);
  EXPECT_EQ(v.parent.trimmed(), "\"K2L\"");
  const int skew = add(22, 0, 0.3, 1);
  EXPECT_EQ(view(skew).k0l, -0.3);
  EXPECT_EQ(view(skew).parent.trimmed(), "\"K0L\"");
  table.subtype(skew) = 4;
  // Subtype 1 of type 22 names K0L as the parent; subtype 4 names NULL.
  EXPECT_EQ(view(skew).parent.trimmed(), "\"NULL\"");
}

TEST_F(ViewTest, DipoleAnglesAndEdges) {
  const int f1 = add(7, 15);
  const int b = add(5, 30, 1000);
  add(7, 15);
  const ElementView v = view(b);
  // A 30° bend with 15° pole faces on both sides gives 0.5236 rad with edges of 0.2618 rad; as
  // type 6 the view shows no angle, but GETBENDINGANGLEINRAD still does.
  EXPECT_NEAR(v.angle, 0.5235987756, 1e-10);
  EXPECT_NEAR(v.edge_in, 0.2617993878, 1e-10);
  EXPECT_NEAR(v.edge_out, 0.2617993878, 1e-10);
  table.type(b) = 6;
  EXPECT_EQ(view(b).angle, 0.0);
  EXPECT_NEAR(GETBENDINGANGLEINRAD(p, b), 0.5235987756, 1e-10);
  (void)f1;
}

TEST_F(ViewTest, IdentifiersOfUnlabelledElements) {
  while (table.count < 11) drift(1);
  const int d = drift(1);
  // Unlabelled elements are named by type and a four-digit index, as in DRIFT0012; a type-14
  // element uses its second text, as in BLK0007, and index 10000 fills the digits with ****.
  EXPECT_EQ(GETELEMENTIDENTIFIER(p, d).trimmed(), "DRIFT0012");
  table.type(7) = 14;
  table.second_text(7) = "BLK";
  EXPECT_EQ(GETELEMENTIDENTIFIER(p, 7).trimmed(), "BLK0007");
  table.label(7) = "R7";
  EXPECT_EQ(GETELEMENTIDENTIFIER(p, 7).trimmed(), "R7");
  table.count = 10000;
  table.type(10000) = 3;
  EXPECT_EQ(GETELEMENTIDENTIFIER(p, 10000).trimmed(), "QUADRUPOLE****");
  table.count = 12;

  const int h = add(29, 0, 0, 0, "MON");
  const int v = add(30);
  // The vertical monitor right behind the labelled horizontal one takes over its label MON but
  // keeps its own identifier.
  EXPECT_EQ(view(v).label.trimmed(), "MON");
  EXPECT_EQ(view(v).identifier.trimmed(), "VMONITOR0014");
  EXPECT_TRUE(view(h).monitor);

  ElementView untouched;
  untouched.number = 99;
  // Element 0 returns 2, leaves the passed view as it was and writes an error line.
  EXPECT_EQ(GETELEMENT(p, 0, untouched, 1), 2);
  EXPECT_EQ(untouched.number, 99);
  EXPECT_EQ(p.LINE_BUFFER.line(1).substr(0, 51), " Error: on getElement(), there is no elementNr=   0");
}

TEST_F(ViewTest, SextupoleHarmonicsAreRecordedForUndo) {
  const int s1 = add(21, 0, 0, 3);
  drift(100);
  const int skew = add(22, 0, 0.7, 3);
  SEXPHAM(p, 0.0, 0.0, 4.0, 0.0, 0, 1, 0);
  // Harmonic 4 sets the plain sextupole's strength to 4/2e6 and leaves the type-22 one at 0.7.
  EXPECT_NEAR(table.param(s1, 5), 4.0 / 2e6, 1e-18);
  EXPECT_EQ(table.param(skew, 5), 0.7);
  EXPECT_NE(output().find(" sexpham"), std::string::npos);
  UNDO_CLOSE(p);
  EXPECT_EQ(UNDO_STATE(p), 1);
}

TEST_F(ViewTest, RandomStripperPositionWithoutTheEngine) {
  drift(100);
  const int stripper = add(33, 50);
  const int after = drift(100);
  // Before any preparation the call returns 2; once a stripper has been placed it returns 1.
  EXPECT_EQ(STRI_POS(p, 0), 2);  // no preparation yet
  EXPECT_EQ(STRI_POS(p, stripper), 0);
  EXPECT_NE(output().find(" Stripper: #"), std::string::npos);
  EXPECT_EQ(STRI_POS(p, 0), 1);
  // The table is as it was: the stripper on, the cut element whole.
  EXPECT_EQ(table.type(stripper), 33);
  EXPECT_EQ(table.param(after, 4), 100.0);
  EXPECT_EQ(table.type(after), 2);
}

}  // namespace
}  // namespace tarvo

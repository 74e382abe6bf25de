// Attribute sets, their application by the preparation pass, and element apertures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "line_fixture.h"
#include "model/apertures.h"
#include "model/attribute_sets.h"
#include "model/preparation_pass.h"

namespace tarvo {
namespace {

using testing::LineFixture;

// Shortcuts over the shared fixture: set(n) reaches a set by number, and the negative numbers used
// below are the built-in sets that the printout labels as defaults.
struct AttributeTest : LineFixture {
  AttributeSet& set(int n) { return p.ATTRIBUTE_SETS.set(n); }
  struct Limits {
    double o1, o2, o3, o4;
  };
  // Zero-initialising l means any limit ELAPER leaves unwritten reads back as 0 rather than
  // garbage.
  Limits aperture(int i, int mode) {
    Limits l{};
    ELAPER(p, i, mode, l.o1, l.o2, l.o3, l.o4);
    return l;
  }
};

// Printing set -3 must not move the selection: the current number stays at the 5 chosen by
// GET_ATTR.
TEST_F(AttributeTest, PrintoutOfTheDipoleDefaults) {
  GET_ATTR(p, 5);
  PRINT_ATTR(p, -3);
  const std::string out = output();
  // The searches match the fixed-width printout exactly, so any change of spacing or column width
  // in PRINT_ATTR fails these checks.
  EXPECT_NE(out.find(" Attributliste -3 von maximal256: !DipDef          --------------------------------"),
            std::string::npos);
  EXPECT_NE(out.find(" xal0,xar0,yao0,yau0, moda0 =  300.0000  300.0000  150.0000  150.0000    1.0000"),
            std::string::npos);
  EXPECT_NE(out.find(" xil1,xir1,yio1,yiu1, modi1 =   -1.0000   -1.0000   -1.0000   -1.0000    0.0000"),
            std::string::npos);
  EXPECT_NE(out.find(" sagi,lami,k1,k2,find       =    0.0000    0.0000   -1.0000   -1.0000    0.0000"),
            std::string::npos);
  EXPECT_NE(out.find(" A,Zeta(Degr),mg/cm**2      =   12.0000    6.0000  100.0000    0.0000    0.0000"),
            std::string::npos);
  EXPECT_EQ(p.ATTRIBUTE_SETS.current_number, 5);
}

TEST_F(AttributeTest, InputGroupsSelectionAndTheFloorPlanWidths) {
  GET_ATTR(p, 1);
  // The first argument picks the group: group 2 fills the outer limits (30 lands in xal0) and
  // group 3 the inner limits with their mode (40 in xal1, 1 in moda1).
  ATTR_INP(p, 2, 30, 31, 20, 21, 0);
  ATTR_INP(p, 3, 40, 41, 42, 43, 1);
  EXPECT_EQ(set(1)[A_xal0], 30.0f);
  EXPECT_EQ(set(1)[A_xal1], 40.0f);
  EXPECT_EQ(set(1)[A_moda1], 1.0f);
  ATTR_INP(p, 11, 1, 1, 1, 1, 1);
  EXPECT_EQ(set(1)[A_lv], 0.0f);
  set(1).name = "Q1";
  // count is raised by hand so the lookup sees set 1; the second lookup shows that name matching
  // is case-sensitive, with 0 meaning not found.
  p.ATTRIBUTE_SETS.count = 1;
  EXPECT_EQ(ATTR_NR(p, "Q1"), 1);
  EXPECT_EQ(ATTR_NR(p, "q1"), 0);

  // Both calls write into the built-in sets -1 to -3 and leave -1 selected, as checked at 68.
  ATTR_TYP37(p, 11, 1, 2, 0, 3, 4);
  EXPECT_EQ(set(-2)[A_xal0], 1.0f);
  EXPECT_EQ(set(-3)[A_xar1], 4.0f);
  EXPECT_EQ(set(-1)[A_xal0], 50.0f);
  ATTR_TYP37(p, 12, 1, 2, 10, 3, 4);
  EXPECT_EQ(set(-3)[A_yau0], 20.0f);
  EXPECT_EQ(set(-1)[A_yao1], 3.0f);
  EXPECT_EQ(p.ATTRIBUTE_SETS.current_number, -1);

  ATTR_STRAPL(p, 10, 20);
  EXPECT_EQ(set(-1)[A_yau1], 20.0f);
  EXPECT_EQ(set(-2)[A_xar0], 10.0f);
  EXPECT_EQ(set(-3)[A_xal1], 15.0f);
  EXPECT_EQ(set(-3)[A_moda0], 0.0f);
  EXPECT_EQ(p.ATTRIBUTE_SETS.current_number, -3);
  // The reset brings the built-in sets back to their defaults: xal0 of set -3 returns to the 300
  // seen in the printout.
  ATTR_RESET(p);
  EXPECT_EQ(set(-3)[A_xal0], 300.0f);
  // GET_ATTR returns the current number, so the -3 left by ATTR_STRAPL shows the rejected request
  // had no effect.
  EXPECT_EQ(GET_ATTR(p, 999), -3);  // a number outside the table changes nothing
}

TEST_F(AttributeTest, AttributeElementsBuildNamedSets) {
  // Only a labelled attribute element opens a set, and unlabelled ones add to the set opened last,
  // like b below.
  add(38, 9, 9, 4);  // before the first labelled one: no effect
  const int a = add(38, 0, 0, 1, "A");
  table.param(a, 7) = 400;
  const int b = add(38, 30, 30, 2);
  table.param(b, 6) = 20;
  table.param(b, 7) = 20;
  const int q = add(3, 100, 0.01);
  // The quadrupole is linked through a device name equal to the set name; the element with a
  // negative type gets handle 0.
  table.ELEMENT_NOMEN[q] = "A";
  const int off = add(-2, 100);
  VARUS(p);
  EXPECT_EQ(p.ATTRIBUTE_SETS.count, 1);
  EXPECT_EQ(set(1).name.trimmed(), "A");
  EXPECT_EQ(set(1)[A_leff], 400.0f);
  EXPECT_EQ(set(1)[A_xar1], 30.0f);
  EXPECT_EQ(set(1)[A_yau0], 20.0f);
  // Fields that no element wrote keep their defaults, such as xil0 = -1.
  EXPECT_EQ(set(1)[A_xil0], -1.0f);
  EXPECT_EQ(p.ELEMENT_AUX.ATTRIBUTE_HANDLE[q], 1);
  EXPECT_EQ(p.ELEMENT_AUX.ATTRIBUTE_HANDLE[off], 0);
}

TEST_F(AttributeTest, MoreThan256LabelledAttributeElementsKeepTheFirst256) {
  // The table holds 256 sets, and names start at S0, so the 256th kept set is S255 and S256 is
  // dropped.
  for (int k = 0; k < 257; ++k) add(38, 5, 0, 1, numbered("S", k));
  VARUS(p);
  EXPECT_EQ(p.ATTRIBUTE_SETS.count, 256);
  EXPECT_EQ(set(256).name.trimmed(), "S255");
}

// Worked case: leff 250 against a length of 300 gives each neighbouring drift 25 mm (100 → 125),
// keeping 500 in total, and the strength is scaled by sqrt(300/250) = sqrt(1.2).
TEST_F(AttributeTest, EffectiveLengthsOfQuadrupoles) {
  const int set_element = add(38, 0, 0, 1, "QS");
  table.param(set_element, 7) = 250;
  const int d1 = drift(100);
  const int q = add(3, 300, 0.01);
  const int d2 = drift(100);
  const int lens = add(21, 50, 0, 9);
  // This quadrupole has a kick element before it and the end of the line after it, and it keeps
  // its 300 mm.
  const int behind_lens = add(3, 300, 0.01);
  for (int e : {q, behind_lens}) table.ELEMENT_NOMEN[e] = "QS";
  VARUS(p);
  EXPECT_EQ(table.param(q, 4), 250.0);
  EXPECT_EQ(table.param(d1, 4), 125.0);
  EXPECT_EQ(table.param(d2, 4), 125.0);
  EXPECT_NEAR(table.param(q, 5), 0.01 * std::sqrt(1.2), 1e-15);
  EXPECT_EQ(table.param(behind_lens, 4), 300.0);
  // The adjusted lengths must not be shortened a second time when the pass runs again.
  VARUS(p);  // a second pass changes nothing more
  EXPECT_EQ(table.param(d1, 4), 125.0);
  EXPECT_NEAR(table.param(q, 5), 0.01 * std::sqrt(1.2), 1e-15);
  // Apertures not given take the set's inner aperture.
  EXPECT_EQ(table.param(q, 6), -1.0);
  (void)lens;
}

TEST_F(AttributeTest, DipolesShareTheirSetAndShapeOrFoldTheirEdgeSlits) {
  // The two edge slits and both pole faces take the dipole's set by position, although only the
  // dipole carries the name.
  const int s = add(38, 30, 0, 1, "BS");  // lv 30, lh 40
  table.param(s, 6) = 40;
  const int d1 = drift(500);
  const int slit_in = add(17, 10);
  const int face_in = add(7, 0, 1000);
  const int dipole = add(5, 30, 1000);
  table.ELEMENT_NOMEN[dipole] = "BS";
  const int face_out = add(7, 0, 1000);
  const int slit_out = add(17, 10);
  const int d2 = drift(500);
  VARUS(p);
  for (int e : {slit_in, face_in, face_out, slit_out}) EXPECT_EQ(p.ELEMENT_AUX.ATTRIBUTE_HANDLE[e], 1) << e;
  // sagi is not 2: the slits are folded into the drifts.
  EXPECT_EQ(table.param(slit_in, 4), 0.0);
  EXPECT_EQ(table.param(slit_in, 6), NO_VALUE);
  EXPECT_EQ(table.param(d1, 4), 510.0);
  EXPECT_EQ(table.param(d2, 4), 510.0);

  table.param(slit_in, 4) = 10;
  table.param(slit_out, 4) = 10;
  table.param(d1, 4) = 500;
  table.param(d2, 4) = 500;
  // With sagi = 2 the slits take the lengths lv = 30 and lh = 40, and the drifts give up the
  // difference: 500 − (30 − 10) = 480 and 500 − (40 − 10) = 470; the slits tilt by ±15°, half of
  // the 30° bend.
  const int edges = add(38, 2, 0, 7);  // sagi = 2 for the set opened last
  (void)edges;
  VARUS(p);
  EXPECT_EQ(table.param(slit_in, 4), 30.0);
  EXPECT_EQ(table.param(slit_out, 4), 40.0);
  EXPECT_EQ(table.param(d1, 4), 480.0);
  EXPECT_EQ(table.param(d2, 4), 470.0);
  EXPECT_NEAR(table.param(slit_in, 5), 15 * DEGREE, 1e-15);
  EXPECT_NEAR(table.param(slit_out, 5), -15 * DEGREE, 1e-15);
}

TEST_F(AttributeTest, AperturesByKindAndType) {
  VARUS(p);
  const int d = drift(100);
  const int q = add(3, 100, 0.01);
  table.param(q, 6) = 40;
  table.param(q, 7) = 30;
  const int v = add(6, 10, 1000);
  table.param(v, 6) = 40;
  table.param(v, 7) = 30;
  const int monitor = add(29);
  table.param(monitor, 7) = 2;
  const int slit = add(17, 100, 0.1);
  table.param(slit, 6) = 10;
  table.param(slit, 7) = 12;
  const int stripper = add(33);
  VARUS(p);
  Limits l = aperture(d, 0);
  EXPECT_EQ(l.o1, NO_VALUE);
  EXPECT_EQ(l.o4, NO_VALUE);
  // In mode 1 a quadrupole reports parameters 6 and 7 as o1 and o2, and o3 repeats parameter 6.
  l = aperture(q, 1);
  EXPECT_EQ(l.o1, 40);
  EXPECT_EQ(l.o2, 30);
  EXPECT_EQ(l.o3, 40);
  EXPECT_EQ(aperture(q, 2).o2, 40);
  EXPECT_EQ(aperture(q, 3).o1, 30);
  EXPECT_EQ(aperture(q, -2).o2, 40);
  // A zero aperture reads as 0 in mode 1 but counts as absent (NO_VALUE) in mode -2.
  table.param(q, 6) = 0;
  EXPECT_EQ(aperture(q, 1).o1, 0.0);
  EXPECT_EQ(aperture(q, -2).o1, NO_VALUE);
  // For the vertical dipole o1 and o2 come out swapped relative to the quadrupole; the switch
  // makes o1 take parameter 6.
  l = aperture(v, 1);
  EXPECT_EQ(l.o1, 30);
  EXPECT_EQ(l.o2, 40);
  p.CALC_CONTROL.DIPOLE_APERTURE_SWITCH = true;
  EXPECT_EQ(aperture(v, 1).o1, 40);
  // The monitor's limits lie ±2 around 5000: 5002 and 4998.
  l = aperture(monitor, 2);
  EXPECT_EQ(l.o1, 5002);
  EXPECT_EQ(l.o2, 4998);
  // For this slit o3 and o4 are each 10 larger than o1 and o2.
  l = aperture(slit, 1);
  EXPECT_EQ(l.o1, 10);
  EXPECT_EQ(l.o2, 12);
  EXPECT_NEAR(l.o3, 20, 1e-12);
  EXPECT_NEAR(l.o4, 22, 1e-12);
  EXPECT_EQ(aperture(stripper, 0).o1, 5.0e9);
  EXPECT_EQ(aperture(stripper, -2).o1, NO_VALUE);
  // An element with a negative type, and element 0, both report 0.
  table.type(q) = -3;
  EXPECT_EQ(aperture(q, 0).o1, 0.0);
  EXPECT_EQ(aperture(0, 0).o1, 0.0);
}

}  // namespace
}  // namespace tarvo

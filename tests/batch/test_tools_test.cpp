// The test command's frame and the tools built so far, as the documented cases call them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "batch/rf_bucket.h"
#include "batch/test_tools.h"
#include "interp/language.h"
#include "model/constants.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

ToolArgs args(std::initializer_list<double> values) {
  ToolArgs a;
  a.x.fill(0.0);
  std::size_t k = 0;
  for (const double v : values) a.x[k++] = v;
  return a;
}

struct Tools : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  void SetUp() override { select_language(p, 'D'); }
  int lines() const {
    const std::string out = t.output();
    return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
  }
};

TEST_F(Tools, NumbersOutsideTheTableDoNothing) {
  p.RUN_FLAGS.trace_level = 1;
  for (const int n : {0, 26, -3}) WOZ_NJU(p, n, args({}));
  EXPECT_EQ(t.output(), "");
  TestProgram earlier("", BuildVariant::Earlier);
  WOZ_NJU(earlier.p(), 23, args({}));
  WOZ_NJU(earlier.p(), 25, args({}));
  EXPECT_EQ(earlier.output(), "");
}

TEST_F(Tools, ScanMacroWritesItsLinesAndEndsWithTheTraceLine) {
  p.RUN_FLAGS.trace_level = 1;
  WOZ_NJU(p, 11, args({2, 10, 5, 3, 1}));
  EXPECT_EQ(t.dir.read("fummel.mak"),
            "depp,'Uml',3, -5,  0\n"
            "depp,'Uml',3,  0,  1\n"
            "depp,'Uml',3,  5,  2\n"
            "hepp,'Uml',3, 10,  3\n"
            "hepp,'Uml',3, 15,  4\n"
            "hepp,'Uml',3, 20,  5\n");
  EXPECT_NE(t.output().find(" ~~~ 9 ~~~"), std::string::npos);
  // One line for N = 0 and c = 0; a value past the field prints as asterisks.
  WOZ_NJU(p, 11, args({0, 1000, 0, 0, 0}));
  EXPECT_EQ(t.dir.read("fummel.mak"), "hepp,'Uml',3,***,  0\n");
}

TEST_F(Tools, StartEllipseFromSizesKeepsTheEmittances) {
  BeamState& b = p.BEAM_STATE;
  b.horizontal_emittance = 4.0;
  b.vertical_emittance = 1.0;
  WOZ_NJU(p, 5, args({-3, 2, 2}));
  EXPECT_DOUBLE_EQ(b.S(1, 7), 9.0);
  EXPECT_DOUBLE_EQ(b.S(2, 7), -0.001 * std::sqrt(20.0));
  EXPECT_DOUBLE_EQ(b.S(3, 7), 4.0);
  EXPECT_DOUBLE_EQ(b.S(4, 7), 0.001 * std::sqrt(15.0));
  EXPECT_NEAR(std::sqrt(b.S(1, 1)), 3.0, 1e-12);
  EXPECT_NEAR(std::sqrt(b.S(2, 2)), 0.002, 1e-12);

  // 2 · 1 does not exceed the emittance 2: nothing changes.
  b.horizontal_emittance = b.vertical_emittance = 2.0;
  const auto before = b.BEAM_MATRIX;
  WOZ_NJU(p, 5, args({3, 2, 1}));
  EXPECT_EQ(b.BEAM_MATRIX, before);
  EXPECT_EQ(t.output(), "");
}

TEST_F(Tools, DiagnosticListings) {
  WOZ_NJU(p, 17, args({0}));
  EXPECT_EQ(lines(), 7);
  EXPECT_NE(t.output().find(" test,17,6:     Liste aller Pfad- und Filenamen"), std::string::npos);

  for (const double j : {9.0, -1.0}) WOZ_NJU(p, 17, args({j}));
  WOZ_NJU(p, 17, args({5, 0}));
  WOZ_NJU(p, 17, args({5, 4}));
  EXPECT_EQ(lines(), 7);

  WOZ_NJU(p, 17, args({5.9, 1}));
  EXPECT_EQ(lines(), 7 + 17);
  EXPECT_NE(t.output().find("Farbdefinitionen f\xC3\xBCr die Bildschirmausgabe"), std::string::npos);
  EXPECT_NE(t.output().find(" 13: hellgraue Mauern mit dezentem Rand..........."), std::string::npos);

  p.SETTINGS_VARIABLES.devicemode = 3;
  WOZ_NJU(p, 17, args({7, 0}));
  EXPECT_NE(t.output().find(" devicemode = 3"), std::string::npos);
  // Device access without the control-system layer is refused; the mode stays.
  WOZ_NJU(p, 17, args({7, 1}));
  EXPECT_EQ(p.SETTINGS_VARIABLES.devicemode, 3);
  EXPECT_NE(t.output().find("Kontrollsystem"), std::string::npos);
  WOZ_NJU(p, 17, args({7, 2}));
  EXPECT_EQ(p.SETTINGS_VARIABLES.devicemode, 2);

  WOZ_NJU(p, 17, args({3, 2}));
  EXPECT_TRUE(p.RUN_FLAGS.FGEN_TRACE);
  WOZ_NJU(p, 17, args({3, 0}));
  EXPECT_FALSE(p.RUN_FLAGS.FGEN_TRACE);

  WOZ_NJU(p, 17, args({8, -1, 1, 1, 1}));
  EXPECT_EQ(p.SETTINGS_VARIABLES.monitor_polarity_h, -1.0);
  EXPECT_NE(t.output().find(" nachher: pg_xvz=-1.00 pg_yvz= 1.00"), std::string::npos) << t.output();
}

TEST(BucketFactor, InterpolatedByWholeDegrees) {
  struct Case {
    double phi, expected;
  };
  const double deg = 3.1415926536 / 180.0;
  for (const Case& c : {Case{0.0, 1.0}, Case{0.5235987756, 0.333392}, Case{45.5 * deg, (0.162698 + 0.153845) / 2},
                        Case{95 * deg, 0.0}, Case{-95 * deg, 0.0}, Case{-30 * deg, 0.333392}}) {
    EXPECT_NEAR(BUCKF(c.phi), c.expected, 1e-6) << c.phi;
  }
}

TEST_F(Tools, RfBucketWithoutABucketSaysSo) {
  BeamState& b = p.BEAM_STATE;
  b.velocity = 30.0;
  b.charge_state = 6.0;
  b.mass_number = 12.0;
  b.DIPOLE_RADIUS = 5.0;
  b.RING_RADIUS = 20.0;
  // The ramp needs 2π · 5 · 20 · 1 V = 628 V per turn; 0.1 kV is too little.
  WOZ_NJU(p, 8, args({1.0, 0.1, 4.0}));
  const std::string out = t.output();
  EXPECT_NE(out.find("  phis,Buck,dp/p,fSyn=************    0.000000    0.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("kein Bucket"), std::string::npos);
  EXPECT_EQ(out.find("nan"), std::string::npos);
}

TEST_F(Tools, TransitionEnergyThatCannotBeComputedIsRefused) {
  const double energy = p.BEAM_STATE.reference_record[PR_ENERGY];
  WOZ_NJU(p, 25, args({}));  // no ring: no transition energy
  EXPECT_NE(t.output().find(" +++ gammat ist unberechenbar!"), std::string::npos) << t.output();
  EXPECT_EQ(p.BEAM_STATE.reference_record[PR_ENERGY], energy);
}

TEST_F(Tools, EveryToolEndsCleanlyOnAbsentOrAbsurdArguments) {
  const double absurd[] = {NO_VALUE, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 0.0, -1.0};
  for (int n = 1; n <= 25; ++n) {
    for (const double v : absurd) {
      ToolArgs a;
      a.x.fill(v);
      WOZ_NJU(p, n, a);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace tarvo

// The test command's frame and the tools built so far, as the documented cases call them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "batch/rf_bucket.h"
#include "batch/test_tools.h"
#include "batch/width_fit.h"
#include "interp/path_names.h"
#include "model/element_definition.h"
#include "model/field_values.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "optics/beam_definition.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "model/constants.h"
#include "support/test_program.h"
#include "ring/ring_line.h"
#include "ring/ring_services.h"

namespace tarvo {
namespace {

using testing::TestProgram;

int occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

ToolArgs args(std::initializer_list<double> values) {
  ToolArgs a;
  a.x.fill(0.0);
  std::size_t k = 0;
  for (const double v : values) a.x[k++] = v;
  return a;
}

// A carbon beam at 40 MeV/u with emittances, so that the engine has a particle to move.
void KART_defaults(Program& p) {
  KART(p, 12.0, 6.0);
  KBET(p, -40.0);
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

TEST_F(Tools, SplitBendLinesReplaceTheLineAndSaySo) {
  KART_defaults(p);
  WOZ_NJU(p, 14, args({}));
  const std::string out = t.output();
  EXPECT_NE(out.find("durch die beiden Testlinien"), std::string::npos) << out;
  EXPECT_NE(out.find(" (   5) "), std::string::npos) << out;
  EXPECT_NE(out.find(" (   8) "), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n') >= 5, true);
  EXPECT_NE(out.find(" Sollb: "), std::string::npos);
  const ElementTable& e = p.ELEMENT_TABLE;
  ASSERT_EQ(e.count, 9);
  EXPECT_EQ(e.label(5).trimmed(), "D1");
  EXPECT_EQ(e.label(6).trimmed(), "S");
  EXPECT_EQ(e.label(7).trimmed(), "D2");
  EXPECT_EQ(e.type(6), 33);
}

// Drift, quadrupole QA, drift, quadrupole QB behind the start element.
void two_quadrupoles(Program& p) {
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "QA", 0, 3, 1, 250, 0.1f, 30, 30, 0);
  DEFELE(p, 0, "", 0, 2, 3, 500, 0, 30, 30, 0);
  DEFELE(p, 0, "QB", 0, 3, 1, 200, -0.1f, 30, 30, 0);
}

TEST_F(Tools, LengthMacrosCarryTheChangeOfTheQuadrupoleLengths) {
  two_quadrupoles(p);
  WOZ_NJU(p, 24, args({1}));
  p.ELEMENT_TABLE.param(3, 4) = 200.0;  // QA 250 mm -> 200 mm
  p.ELEMENT_TABLE.param(5, 4) = 0.0;    // QB without length: its ratio stays 1
  WOZ_NJU(p, 24, args({2}));
  const std::string before = t.dir.read("vorqpsetzen.mak");
  EXPECT_EQ(before.substr(0, before.find('\n')), "! ----- vorqpsetzen.mak " + std::string(51, '-'));
  EXPECT_NE(before.find("!\nkele\n'QA              ',-8,  1.25000000\n'QB              ',-8,  1.00000000\n*\n"),
            std::string::npos)
      << before;
  EXPECT_NE(t.dir.read("nachqplesen.mak").find("'QA              ',-8,  0.80000000\n"), std::string::npos);
  const std::string lengths = t.dir.read("laengenanpassen.mak");
  EXPECT_NE(lengths.find("    1,4,   1000.00000000\n    2,4,    200.00000000 ,,5,"), std::string::npos) << lengths;
  // Writing records anew: a second writing gives ratios of 1.
  WOZ_NJU(p, 24, args({2}));
  EXPECT_NE(t.dir.read("vorqpsetzen.mak").find("'QA              ',-8,  1.00000000"), std::string::npos);
  EXPECT_EQ(t.output(), "");
}

TEST_F(Tools, QuadrupoleSettingsInterpolated) {
  two_quadrupoles(p);
  WOZ_NJU(p, 22, args({0}));
  const double a = ELTES(p, 3, 0.0);
  p.ELEMENT_TABLE.param(3, 5) *= 3.0;
  WOZ_NJU(p, 22, args({1}));
  const double b = ELTES(p, 3, 0.0);
  ASSERT_NE(a, b);
  WOZ_NJU(p, 22, args({0.5}));
  EXPECT_NEAR(ELTES(p, 3, 0.0), (a + b) / 2, 1e-9 * std::abs(b));
  EXPECT_NE(t.output().find(" QA"), std::string::npos);
}

TEST_F(Tools, MultiturnRecordSamplesListsAndSetsThePlotWindow) {
  CloudStore& s = p.CLOUD_STORE;
  s.count = 10;
  for (auto& cloud : s.clouds) cloud.resize(13);
  const auto survivors = [&](int n) {
    for (int i = 1; i <= 10; ++i) s.at(2, i).status = i <= n ? 0 : 7;
  };
  WOZ_NJU(p, 16, args({3}));
  for (const int n : {0, 0, 4, 5, 0, 3}) {  // the sixth sample passes the limit and is ignored
    survivors(n);
    WOZ_NJU(p, 16, args({0}));
  }
  const MultiturnRecord& r = p.MULTITURN_RECORD;
  EXPECT_EQ(r.last_turn, 4);
  WOZ_NJU(p, 16, args({-1, 1, 100}));
  const std::string out = t.output();
  EXPECT_NE(out.find("  n=  0 w=  0.00  n=  1 w=  0.00  n=  2 w=  0.40  n=  3 w=  0.50  n=  4 w=  0.00"),
            std::string::npos)
      << out;
  // Turns 2 to 3 contribute: (0.4 + 0.5) / 2.
  EXPECT_NE(out.find(" wirksam sind die Uml\xC3\xA4ufe  2 bis  3 - Effizienz=    0.4500"), std::string::npos) << out;
  EXPECT_EQ(r.window_limit, 4);
  EXPECT_EQ(r.capture_threshold, 2);

  // A turn limit beyond the table stops at its end.
  WOZ_NJU(p, 16, args({5000}));
  for (int k = 0; k < 300; ++k) WOZ_NJU(p, 16, args({0}));
  EXPECT_EQ(r.last_turn, MULTITURN_TURNS);
}

TEST_F(Tools, ThreePointGeometry) {
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  for (const auto& [x, z] : {std::pair{0.0f, 0.0f}, {0.0f, 1000.0f}, {10.0f, 500.0f}}) {
    DEFELE(p, 0, "P", 0, 16, 4, x, 0, 0, 0, 0);
    DEFELE(p, 0, "", 0, 16, 5, z, 0, 0, 0, 0);
  }
  WOZ_NJU(p, 6, args({1, 3, 5}));
  const std::string out = t.output();
  EXPECT_NE(out.find(" P                voll_daneben="), std::string::npos) << out;
  EXPECT_NE(out.find(" P                ganz_daneben=0 - del=         10.0000"), std::string::npos) << out;
  WOZ_NJU(p, 6, args({1, 3, 20000}));  // the element behind the third point lies outside the table
  EXPECT_NE(t.output().find("au\xC3\x9F" "erhalb"), std::string::npos) << t.output();
}

TEST_F(Tools, StripperEnergyMatchedToADipoleCanBeUndone) {
  KART_defaults(p);
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "S", 0, 33, 1, 0, 40, 0, 0, 0);
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "", 0, 7, 3, 0, 2000, 30, 30, 0);
  DEFELE(p, 0, "D", 0, 5, 1, 20, 1000, 30, 30, 0);
  VARUS(p);
  const double w = 100.0 * std::abs(p.BEAM_STATE.changed_reference_record[PR_BETA]);
  const double stripper_before = e.param(2, 5);
  WOZ_NJU(p, 9, args({4}));
  const double bg = 2.0 * std::sqrt(w * w / (10000.0 - w * w));
  EXPECT_NEAR(e.param(2, 5), (std::sqrt(1.0 + bg * bg) - 1.0) * 931.494043, 1e-9);
  EXPECT_EQ(e.param(4, 5), 1000.0);
  UNDO_CLOSE(p);
  UNDO_BACK(p, 0);
  EXPECT_EQ(e.param(2, 5), stripper_before);
  EXPECT_EQ(e.param(4, 5), 2000.0);
  // Without a pole-face rotation in front of the dipole nothing changes.
  WOZ_NJU(p, 9, args({3}));
  EXPECT_EQ(e.param(2, 5), stripper_before);
}

TEST_F(Tools, PointElementsGoIntoExchangeFilesOfTheirOwn) {
  KART_defaults(p);
  p.PATH_NAMES.slot[PATH_POINT_PREFIX] = t.dir.file("Punkt-");
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "P1", 0, 16, 4, 0, 0, 0, 0, 0);
  DEFELE(p, 0, "", 0, 16, 5, 100, 0, 0, 0, 0);
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "P2", 0, 16, 4, 5, 0, 0, 0, 0);  // coupling code 0: not written
  e.code(2, 3) = -1;
  WOZ_NJU(p, 1, args({}));
  EXPECT_NE(t.output().find("  1 Files erzeugt."), std::string::npos) << t.output();
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("Punkt-P1.jix")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("Punkt-P2.jix")));
  EXPECT_EQ(e.code(2, 3), -1);
}

TEST_F(Tools, ProfileStepsRefuseWhatTheyCannotDo) {
  struct Case {
    std::initializer_list<double> x;
    const char* line;
  };
  for (const Case& c : {Case{{4, 1}, " +++ Fehler: zu wenig Me\xC3\x9F" "punkte definiert."},  // no ellipse yet
                        Case{{10}, " +++ Fehler: falscher Index"},
                        Case{{8}, " --- function removed, use command  util,1  instead"},
                        Case{{9}, " --- function removed, use command  util,2  instead"}}) {
    TestProgram fresh;
    select_language(fresh.p(), 'D');
    WOZ_NJU(fresh.p(), 4, args(c.x));
    EXPECT_NE(fresh.output().find(c.line), std::string::npos) << fresh.output();
  }
  // The start figure has 4 vertices: too few for an ellipse, and nothing to install afterwards.
  WOZ_NJU(p, 4, args({0}));
  WOZ_NJU(p, 4, args({3, 1}));
  EXPECT_FALSE(p.BATCH_STATE.tools.polygon.present);
}

TEST_F(Tools, LabelListsOfARange) {
  two_quadrupoles(p);
  p.ELEMENT_TABLE.ELEMENT_TEXT[5].xl = "QUAD-B-EXTENDED-LABEL-LONG";
  WOZ_NJU(p, 13, args({10, 0, 100}));
  EXPECT_NE(t.output().find("     2 QA"), std::string::npos) << t.output();
  EXPECT_NE(t.output().find("     4 QB       QUAD-B-EXTENDED-LABE"), std::string::npos) << t.output();
  const std::size_t before = t.output().size();
  WOZ_NJU(p, 13, args({11, 1, 4}));  // only the element with both labels
  const std::string listed = t.output().substr(before);
  EXPECT_EQ(listed.find("QA"), std::string::npos) << listed;
  EXPECT_NE(listed.find("     4 QB       QUAD-B-EXTENDED-LABE"), std::string::npos) << listed;
  // The earlier build frames each sub-case with its two lines; its sub-case 5 rebuilds no menu.
  TestProgram earlier("", BuildVariant::Earlier);
  two_quadrupoles(earlier.p());
  int rebuilt = 0;
  earlier.p().LANGUAGE_HOOKS.STANDARD_MENUES = [&rebuilt](Program&) { ++rebuilt; };
  p.LANGUAGE_HOOKS.STANDARD_MENUES = [&rebuilt](Program&) { ++rebuilt; };
  WOZ_NJU(earlier.p(), 13, args({10, 0, 100}));
  WOZ_NJU(earlier.p(), 13, args({5}));
  EXPECT_EQ(earlier.output(),
            " Start geradelegung\n     2 QA\n     4 QB\n Ende geradelegung\n Start geradelegung\n Ende geradelegung\n");
  EXPECT_EQ(rebuilt, 0);
  WOZ_NJU(p, 13, args({5}));
  EXPECT_EQ(rebuilt, 1);
}

TEST_F(Tools, OrbitCorrectionChecksEndThroughTheCommonEnd) {
  p.RUN_FLAGS.trace_level = 1;
  WOZ_NJU(p, 3, args({9}));
  // The preparation pass traces itself at this level; the frame's line comes last.
  const std::string out = t.output();
  EXPECT_EQ(out.substr(out.size() - 11), " ~~~ 9 ~~~\n") << out;
}

TEST_F(Tools, TwoOpticsCorrectionAndItsWorkflowOneStepEach) {
  p.CORRECTION_DATA.two_optics.NSTE = 3;
  WOZ_NJU(p, 3, args({4, 0, 0}));  // a = 0 reaches the correction as its action code: initialise
  EXPECT_EQ(p.CORRECTION_DATA.two_optics.NSTE, 0);
  WOZ_NJU(p, 3, args({5, -2}));  // the step after optics 1 is locked at the start
  EXPECT_NE(t.output().find(" cornelia =    0\n"), std::string::npos) << t.output();
}

TEST_F(Tools, PathListingShowsTwelveKindsWithSlashes) {
  p.PATH_NAMES.slot[PATH_EXPORT_FOLDER] = "C:\\daten\\export";
  WOZ_NJU(p, 17, args({6}));
  EXPECT_EQ(lines(), 24);
  const std::string out = t.output();
  EXPECT_NE(out.find(" PF_MEX: \"C:/daten/export\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" PF_rfq: \"\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" pf_mba: \"\"\n fi_mba: \""), std::string::npos) << out;
  // The earlier build writes the same 24 lines directly, with the backslashes kept.
  TestProgram earlier("", BuildVariant::Earlier);
  earlier.p().PATH_NAMES.slot[PATH_EXPORT_FOLDER] = "C:\\daten\\export";
  WOZ_NJU(earlier.p(), 17, args({6}));
  const std::string listed = earlier.output();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 24) << listed;
  EXPECT_EQ(listed.substr(0, 31), " PF_MEX: \"C:\\daten\\export\"\n fi_") << listed;
  EXPECT_NE(listed.find(" pf_mba: \"\"\n fi_mba: \""), std::string::npos) << listed;
}

// A quadrupole between thin multipoles; the order-3 pair shares the error, the order-4 one
// behind a drift is no partner.
void quadrupole_with_multipoles(Program& p) {
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "M1", 0, 21, 3, 0, 0, 0, 0, 0);
  DEFELE(p, 0, "M4", 0, 21, 4, 0, 0, 0, 0, 0);  // zero length: the search goes on past it
  DEFELE(p, 0, "Q", 0, 3, 1, 200, 0.1f, 30, 30, 0);
  DEFELE(p, 0, "M2", 0, 21, 3, 0, 0, 0, 0, 0);
  DEFELE(p, 0, "", 0, 2, 3, 500, 0, 30, 30, 0);
  DEFELE(p, 0, "M5", 0, 21, 3, 0, 0, 0, 0, 0);
}

TEST_F(Tools, MultipoleFieldErrorsAreSharedBetweenThePartners) {
  quadrupole_with_multipoles(p);
  ElementTable& e = p.ELEMENT_TABLE;
  p.RUN_FLAGS.trace_level = 1;
  WOZ_NJU(p, 12, args({3, 0, 10, 0.01, 0.002, 50, 3}));
  const double s = 0.1f * 0.1f * 200.0 * 1000.0 * static_cast<double>(0.001f * 0.001f) / 0.05;
  for (const int m : {2, 5}) {
    EXPECT_EQ(e.coupling(m), 101) << m;
    e.param(m, 5) = 0.5 * 0.01 * s;  // the systematic share; parameters are kept in single precision
    EXPECT_NEAR(e.param(m, 7), ELTES(p, m, 0.0), 1e-6 * std::abs(e.param(m, 7))) << m;
  }
  EXPECT_EQ(e.coupling(3), 0);  // order 4: not a partner
  EXPECT_EQ(e.coupling(7), 0);  // behind a drift
  const std::string out = t.output();
  EXPECT_NE(out.find(" Typ= 3 von    1 bis    6 Fehler=    0.010000 (+/-     0.002000) Radius=   50.0 mm"),
            std::string::npos) << out;
  EXPECT_LT(out.find(" ~~~ 8 ~~~"), out.find(" ~~~ 9 ~~~"));

  // A radius of 0 where it enters is refused; order 2 of a quadrupole does not need it.
  WOZ_NJU(p, 12, args({3, 0, 10, 0.01, 0, 0, 3}));
  EXPECT_NE(t.output().find("Radius 0"), std::string::npos);
  // The scaling form halves the normal sextupoles only, with no recalculation.
  e.param(2, 5) = 4.0;
  e.param(3, 5) = 4.0;
  p.CALC_CONTROL.RESULTS_STALE = false;
  WOZ_NJU(p, 12, args({21, 0, 10, 0.5}));
  EXPECT_EQ(e.param(2, 5), 2.0);
  EXPECT_EQ(e.param(3, 5), 4.0);
  EXPECT_FALSE(p.CALC_CONTROL.RESULTS_STALE);
}

TEST_F(Tools, PhaseFrameSettings) {
  PhaseWindowState& s = p.PHASE_WINDOW;
  p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[1] = {7, -4};
  WOZ_NJU(p, 19, args({1, 2.5, 3.5}));
  EXPECT_EQ(s.coord_centre[5], 2.5f);  // 7 against 4 sets coordinates 5 and 6
  EXPECT_EQ(s.coord_centre[6], 3.5f);
  WOZ_NJU(p, 19, args({31, -5, -2, 0, 4}));
  EXPECT_EQ(s.ranges[1], (std::array<float, 4>{-5, -2, 0, 4}));
  WOZ_NJU(p, 19, args({12, 1, 2}));
  EXPECT_EQ(s.window_offset[2], (std::array<float, 2>{1, 2}));
  WOZ_NJU(p, 19, args({807.5, 1}));
  EXPECT_EQ(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[8], 1.0f);
  WOZ_NJU(p, 19, args({33, 1000, 2000}));
  EXPECT_DOUBLE_EQ(s.FG_TIME_RANGE[0], 0.001);
  EXPECT_EQ(t.output(), " fgt0,fgt1=  1000.000  2000.000 mms\n");
  TestProgram earlier("", BuildVariant::Earlier);
  WOZ_NJU(earlier.p(), 19, args({807, 5}));
  EXPECT_NE(earlier.p().PLOT_SETTINGS.PLOT_SCALE_VALUES[8], 5.0f);
}

TEST_F(Tools, CoefficientListings) {
  KART_defaults(p);
  two_quadrupoles(p);
  VARUS(p);
  WOZ_NJU(p, 18, args({5, 126}));
  EXPECT_NE(t.output().find(" T126="), std::string::npos) << t.output();
  // The triangle of i = 1: six lines, line k with k groups (the coefficients of this line without
  // a beam width are 0, each with the line that says so).
  const std::size_t before = t.output().size();
  WOZ_NJU(p, 18, args({5, 120}));
  std::istringstream triangle(t.output().substr(before));
  std::vector<std::string> rows;
  for (std::string line; std::getline(triangle, line);)
    if (line.find("+++") == std::string::npos) rows.push_back(line);
  ASSERT_EQ(rows.size(), 6u) << t.output();
  EXPECT_EQ(rows[0], " 111:0.000000E+00");
  EXPECT_EQ(rows[5].substr(0, 18), " 116:0.000000E+00 ");
  EXPECT_EQ(std::count(rows[5].begin(), rows[5].end(), ':'), 6);
  WOZ_NJU(p, 18, args({5, 1234}));
  EXPECT_NE(t.output().find(" U1234=0.000000E+00"), std::string::npos) << t.output();
  WOZ_NJU(p, 18, args({6, 1, 0, 0, 0, 0, 0}));
  EXPECT_NE(t.output().find(" Bildfehler 1. bis 3. Ordnung="), std::string::npos);
  const int after = lines();
  WOZ_NJU(p, 18, args({4}));
  WOZ_NJU(p, 18, args({7}));
  EXPECT_EQ(lines(), after);
}

TEST_F(Tools, WidthFitRefusesWithoutItsSetUpAndNamesTheMacroByEnergy) {
  for (const double m : {3.0, 5.0, -5.0, 6.0}) WOZ_NJU(p, 10, args({m, 1}));
  EXPECT_EQ(t.output().find(" --- rech:"), std::string::npos);
  EXPECT_NE(t.output().find(" +++ Fehler: test,10 braucht erst test,10,1, test,10,4 und die Fitvariablen"),
            std::string::npos) << t.output();
  two_quadrupoles(p);
  int unit = 0;  // the fit protocol and the journal go to the test's folder
  INIT_SETNAME(p, SLOT_FIXI, t.dir.file("fixi.lis"), unit);
  INIT_SETNAME(p, SLOT_OUTPUT_FILE, t.dir.file("punch"), unit);
  ToolArgs a = args({1});
  a.text[1] = "QA";
  a.text[2] = "QB";
  WOZ_NJU(p, 10, a);
  EXPECT_NE(t.output().find(" test,10 - Quadrupole sind: QA      QB       (    2,    4)"), std::string::npos)
      << t.output();
  WOZ_NJU(p, 10, args({3, 0}));
  EXPECT_NE(t.output().find("\" 200 5  1 QA        0.0000000E+00 QB        0.0000000E+00\""), std::string::npos)
      << t.output();
  EXPECT_EQ(t.dir.read("punch"),
            "(i4,2i3,1x,a8,e15.7,1x,a8,e15.7)\n 200  5  1 QA        0.0000000E+00 QB        0.0000000E+00\n");
  p.MEFI_SELECTION.ENERGY = 7;
  p.PATH_NAMES.slot[PATH_SAVOPT_FOLDER] = t.dir.path.string();
  WOZ_NJU(p, 10, args({7}));
  EXPECT_NE(t.output().find(" \"E007.mak\""), std::string::npos);
  EXPECT_NE(t.output().find(" --- savopt="), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("E007.mak"))) << t.output();
  EXPECT_DOUBLE_EQ(BL(p, 3), 1000.0 * 0.1f * 0.1f * 250.0);
}

TEST_F(Tools, PanelPictureWithAndWithoutAPanelCall) {
  WOZ_NJU(p, 7, args({43}));  // no panel call: the picture of blank tables
  ASSERT_EQ(lines(), 13) << t.output();
  const std::string out = t.output();
  EXPECT_EQ(out.substr(0, 98), " " + std::string(96, '=') + "\n");
  EXPECT_NE(out.find(" (21)" + std::string(15 + 11 + 8 + 24, ' ') + "(1)  Steerer lesen\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(53, ' ') + " (9)     reset h      (11)      plot\n"), std::string::npos) << out;
  // A field value is written into the value table as F6.2 before the panel takes it.
  const std::size_t before = out.size();
  WOZ_NJU(p, 7, args({25, 1.5}));
  const std::string field = t.output().substr(before);
  EXPECT_EQ(field.substr(0, 4), " (0)") << field;
  EXPECT_EQ(p.BATCH_STATE.tools.panel_values[25].size(), 32u);
}

// A FODO ring of 8 cells with 22.5° sector dipoles in its drifts: γt is about 1.3, so carbon at 30 %
// of the speed of light runs below transition and at 95 % above it.
struct RingTools : testing::RingLine {
  void SetUp() override {
    build(360.0 / 16.0);
    b.DIPOLE_RADIUS = L / (22.5 * testing::PI / 180.0) / 1000.0;
    b.RING_RADIUS = 16.0 * L / (2.0 * testing::PI) / 1000.0;
  }
};

TEST_F(RingTools, RfBucketBelowAndAboveTransition) {
  WOZ_NJU(p, 8, args({0, 10, 1}));
  const std::string below = output();
  EXPECT_NE(below.find("  phis,Buck,dp/p,fSyn=    0.000000"), std::string::npos) << below;
  EXPECT_EQ(below.find("kein Bucket"), std::string::npos) << below;
  b.velocity = 95.0;
  VARUS(p);
  WOZ_NJU(p, 8, args({0, 10, 1}));
  const std::string above = output().substr(below.size());
  EXPECT_NE(above.find("kein Bucket"), std::string::npos) << above;
  EXPECT_EQ(above.find("nan"), std::string::npos) << above;
  EXPECT_EQ(above.find("NaN"), std::string::npos) << above;
}

TEST_F(RingTools, TransitionEnergyBecomesTheDesignEnergy) {
  std::array<double, 20> results{};
  int offset = 0, stable_h = 0, stable_v = 0;
  COSM(p, " ", results, offset, stable_h, stable_v, 20);
  const double gamma_t = results[11];
  ASSERT_GT(gamma_t, 1.0);
  WOZ_NJU(p, 25, args({}));
  EXPECT_NE(output().find(" Designteilchen: A,q,E,Brho,dp/p="), std::string::npos) << output();
  // The design particle now moves with the Lorentz factor γt.
  const double v = b.velocity / 100.0;
  EXPECT_NEAR(1.0 / std::sqrt(1.0 - v * v), gamma_t, 2e-3 * gamma_t);
}

// More quadrupoles than the tables of tools 22 and 24 hold: the first ones are taken, with a warning.
TEST_F(Tools, QuadrupoleTablesAreBounded) {
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  for (int k = 1; k <= RECORDED_QUADRUPOLES + 1; ++k) DEFELE(p, 0, "Q", 0, 3, 1, 100, 0.1f, 30, 30, 0);
  WOZ_NJU(p, 22, args({0}));
  EXPECT_EQ(occurrences(t.output(), " --- Warnung: nur die ersten  100 Quadrupole"), 1) << t.output().substr(0, 300);
  WOZ_NJU(p, 22, args({0.5}));  // 100 quadrupoles set between A and A
  EXPECT_EQ(p.BATCH_STATE.tools.quadrupoles[SETTING_QUADRUPOLES], SETTING_QUADRUPOLES + 1);
  WOZ_NJU(p, 24, args({1}));
  WOZ_NJU(p, 24, args({2}));
  EXPECT_EQ(occurrences(t.output(), " --- Warnung: nur die ersten 1000 Quadrupole"), 2);
  EXPECT_EQ(occurrences(t.dir.read("vorqpsetzen.mak"), "',-8,"), RECORDED_QUADRUPOLES);
  EXPECT_EQ(occurrences(t.dir.read("laengenanpassen.mak"), ",,5,"), RECORDED_QUADRUPOLES);
}

// A ring of drifts with two sextupole multipoles, for the harmonic tools 15 and 20.
void two_sextupoles(Program& p) {
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  for (int k = 0; k < 2; ++k) {
    DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
    DEFELE(p, 0, "SX", 0, 21, 3, 0, 0, 30, 30, 0);
  }
}

TEST_F(Tools, SextupoleHarmonicAndSeptumPositionInBothBuilds) {
  KART_defaults(p);
  two_sextupoles(p);
  // Later build: A = 0 sets the septum position only; otherwise the harmonic, then x7.
  for (const int n : {15, 20}) {
    p.ELEMENT_TABLE.param(3, 5) = 0.0;
    WOZ_NJU(p, n, args({0, 12.5, 1, 0, 0, 1, 99}));
    EXPECT_EQ(p.RING_STATE.fixi.xs, 12.5f) << n;
    EXPECT_EQ(p.ELEMENT_TABLE.param(3, 5), 0.0) << n;
    WOZ_NJU(p, n, args({2, 0, 1, 0, 0, 1, 7}));
    EXPECT_EQ(p.RING_STATE.fixi.xs, 7.0f) << n;
    EXPECT_NE(p.ELEMENT_TABLE.param(3, 5), 0.0) << n;
  }
  EXPECT_NE(t.output().find(" n,am,phi,el(1,i)= "), std::string::npos) << t.output();

  // Earlier build: the harmonic also for A = 0 (the constant part alone), the septum never set, and
  // no line per sextupole.
  for (const int n : {15, 20}) {
    TestProgram earlier("", BuildVariant::Earlier);
    Program& q = earlier.p();
    KART_defaults(q);
    two_sextupoles(q);
    q.RING_STATE.fixi.xs = 3.0f;
    WOZ_NJU(q, n, args({0, 12.5, 1, 0, 0, 1, 99}));
    EXPECT_EQ(q.RING_STATE.fixi.xs, 3.0f) << n;
    EXPECT_NE(q.ELEMENT_TABLE.param(3, 5), 0.0) << n;
    EXPECT_NE(earlier.output().find(" A,phi,A0, phi0,n, ieb,azharm="), std::string::npos) << earlier.output();
    EXPECT_EQ(earlier.output().find(" n,am,phi,el(1,i)= "), std::string::npos) << earlier.output();
  }
}

TEST_F(Tools, EveryToolEndsCleanlyOnAbsentOrAbsurdArguments) {
  const double absurd[] = {NO_VALUE, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 0.0, -1.0,
                           2147483647.0, -2147483648.0};
  // The largest whole numbers count as not given: a tool's "number + 1" cannot overflow.
  EXPECT_EQ(args({2147483647.0}).integer(1), std::nullopt);
  EXPECT_EQ(args({-1e9}).integer(1), -1000000000);
  for (int n = 1; n <= 25; ++n) {
    for (const double v : absurd) {
      ToolArgs a;
      a.x.fill(v);
      WOZ_NJU(p, n, a);
    }
  }
  // The earlier build's table (its own tool 9, no 23 to 25).
  TestProgram earlier("", BuildVariant::Earlier);
  select_language(earlier.p(), 'D');
  for (int n = 1; n <= 25; ++n) {
    for (const double v : absurd) {
      ToolArgs a;
      a.x.fill(v);
      WOZ_NJU(earlier.p(), n, a);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace tarvo

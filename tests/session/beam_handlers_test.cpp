// The beam, calculation-mode and listing commands through the dispatcher: what each handler stores,
// lists and writes to the protocol file, and which ending it takes (the recalculation marks).
#include <gtest/gtest.h>

#include <string>

#include "dispatcher_driver.h"
#include "model/preparation_pass.h"
#include "ring/beam_store.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// Clears the three recalculation marks, so that a test run afterwards sees only the marks that the
// command under test sets again.
void clear_marks(Program& p) {
  p.CALC_CONTROL.RESULTS_STALE = p.CALC_CONTROL.MATRICES_STALE = p.CALC_CONTROL.CLOUD_STALE = false;
}
// True only when all three marks are set, which is how a command that changes the beam or the mode
// is expected to end.
bool all_marked(const Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  return c.RESULTS_STALE && c.MATRICES_STALE && c.CLOUD_STALE;
}

// KELL runs while the dimension is still 6, so its screen and protocol lines carry six values;
// KTEI runs after DIM4 and carries four.
TEST(BeamHandlers, EnteredEllipseAndStartRayAreListedAndProtocolledToTheDimension) {
  DispatcherDriver d("PROT,1,0,0\nKELL,4,0.001,9\nDIM4\nKTEI,1,0.002\n");
  d.build_line();
  d.start();
  // Set after start() so that DIM4 in the input is a real change and KELL is listed in six
  // dimensions.
  d.p.CALC_CONTROL.CALC_DIMENSION = 6;
  d.run();
  const BeamState& b = d.p.BEAM_STATE;
  EXPECT_EQ(b.S(1, 7), 4.0);
  EXPECT_EQ(b.S(2, 7), 0.001);
  EXPECT_EQ(b.S(3, 7), 9.0);
  EXPECT_EQ(b.S(4, 7), 0.0);  // a value left out keeps the present one
  EXPECT_TRUE(d.shows_line("     4.0000  0.001000         9.0000  0.000000      0.0000000 0.0000000"));
  EXPECT_TRUE(d.shows_line("     1.0000  0.002000         0.0000  0.000000"));
  // The ellipse mode keeps the start ray's coordinates as the start dispersion.
  EXPECT_EQ(b.start_dispersion[0], 1.0);
  EXPECT_EQ(b.start_dispersion[1], 0.002);
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("              4.00000  0.00100000     9.00000  0.00000000  0.00000000  0.00000000\n"),
            std::string::npos)
      << prot;
  EXPECT_NE(prot.find("              1.00000  0.00200000     0.00000  0.00000000\n"), std::string::npos) << prot;
}

// 200 is above 100, so the velocity keeps its start value of 10 and the warning tells how to type
// an energy instead.
TEST(BeamHandlers, AVelocityAbove100IsRefusedWithWhatTheSignMeans) {
  DispatcherDriver d("KBET,200\n", "E");
  d.build_line();
  d.start(false);
  d.run();
  EXPECT_EQ(d.p.BEAM_STATE.velocity, 10.0);
  EXPECT_TRUE(d.shows_line(" +++ warning: KBET,200: above 100 is no velocity (% of c); nothing changed")) << d.output();
  EXPECT_TRUE(d.shows_line("     an energy in MeV/u is typed negative: KBET,-200"));
}

// KRAU,,12 sets only the distance of the correction lens; KRAU,2 gives 2 mA and switches space
// charge on; KRND,0.5 leaves the second integral at the 4 set just before.
TEST(BeamHandlers, CurrentAndFringeIntegrals) {
  DispatcherDriver d("KRAU,,12\nKRAU,2\nKRND,0.35,4\nKRND,0.5\n");
  d.build_line();
  d.start(false);
  clear_marks(d.p);
  d.run();
  const BeamState& b = d.p.BEAM_STATE;
  EXPECT_EQ(b.BEAM_CURRENT, 2000.0);  // 2 mA held in µA
  EXPECT_EQ(b.correction_lens_distance, 12.0);
  EXPECT_TRUE(d.p.CALC_CONTROL.SPACE_CHARGE);
  EXPECT_EQ(b.FRINGE_INTEGRALS[0], 0.5);
  EXPECT_EQ(b.FRINGE_INTEGRALS[1], 4.0);
}

// Per the test's name, 4 is already the second fringe integral, so nothing changes and
// RESULTS_STALE stays false.
TEST(BeamHandlers, UnchangedFringeIntegralsMarkNothing) {
  DispatcherDriver d("KRND,,4\n");
  d.build_line();
  d.start(false);
  clear_marks(d.p);
  d.run();
  EXPECT_FALSE(d.p.CALC_CONTROL.RESULTS_STALE);
}

TEST(BeamHandlers, NormalisedEmittanceIsDividedByBetaGamma) {
  DispatcherDriver d("PROT,1,0,0\nKEMI,-3,-1\n");
  d.build_line();
  d.start();
  d.p.BEAM_STATE.velocity = 50.0;
  d.p.BEAM_STATE.S(1, 7) = 4.0;
  d.p.BEAM_STATE.S(3, 7) = 4.0;
  d.run();
  // βγ = 50/√7500 at β = 50 %.
  EXPECT_NEAR(d.p.BEAM_STATE.horizontal_emittance, 5.196152, 1e-6);
  EXPECT_NEAR(d.p.BEAM_STATE.vertical_emittance, 1.732051, 1e-6);
  EXPECT_NE(d.written("prot", 2).find("+                ex =   5.19615  ey =   1.73205   mm*mrad\n"), std::string::npos);
  EXPECT_TRUE(all_marked(d.p));
}

// At velocity 0, βγ is 0 and the normalised value cannot be converted, so the horizontal emittance
// keeps its start value of 10.
TEST(BeamHandlers, NormalisedEmittanceWithoutVelocityIsRefused) {
  DispatcherDriver d("KEMI,-3\n");
  d.build_line();
  d.start(false);
  d.p.BEAM_STATE.velocity = 0.0;
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Teilchengeschwindigkeit 0 oder c: normierte Emittanz nicht umrechenbar"));
  EXPECT_EQ(d.p.BEAM_STATE.horizontal_emittance, 10.0);
}

// The start already holds εx = 10 and εy = 20, so this KEMI changes nothing and sets no mark.
TEST(BeamHandlers, EmittancesUnchangedEndWithoutMarks) {
  DispatcherDriver d("KEMI,10,20\n");
  d.build_line();
  d.start(false);
  clear_marks(d.p);
  d.run();
  EXPECT_FALSE(d.p.CALC_CONTROL.RESULTS_STALE);
}

// The refusal appears once, not a second time after the handler returns.
TEST(BeamHandlers, RestoreBeforeKeepIsReportedOnce) {
  DispatcherDriver d("LESS\n");
  d.build_line();
  d.start(false);
  d.run();
  EXPECT_EQ(d.count("noch keine Strahldaten gespeichert"), 1);
}

// PREL switches the separate particle on and PNUL switches it off again, clearing both the flag
// and the choice.
TEST(BeamHandlers, SeparateParticleOnAndOff) {
  DispatcherDriver d("PREL\nSOLB,,,,,,0.001\nPNUL\nSOLB,,,,,,0.002\n");
  d.build_line();
  d.run();
  const CalcControl& c = d.p.CALC_CONTROL;
  EXPECT_FALSE(c.SEPARATE_PARTICLE);
  EXPECT_FALSE(c.SEPARATE_PARTICLE_CHOICE);
  // With the separate particle off SOLB only sets the coordinate.
  EXPECT_EQ(d.p.BEAM_STATE.start_trajectory[5], 0.002);
  EXPECT_EQ(d.p.BEAM_STATE.start_trajectory[0], 0.0);
}

// Mode 2 is the cloud mode that PUMA selects; there PNUL leaves the separate particle on.
TEST(BeamHandlers, PnulInCloudModeIsIgnored) {
  DispatcherDriver d("PNUL\n");
  d.build_line();
  d.start(false);
  d.p.CALC_CONTROL.CALCULATION_MODE = 2;
  d.p.CALC_CONTROL.SEPARATE_PARTICLE = true;
  d.run();
  EXPECT_TRUE(d.p.CALC_CONTROL.SEPARATE_PARTICLE);
}

// A mode or dimension equal to the present one sets no mark and keeps FIT_RESULT; a real change
// (EINZ to mode 1, DIM4 from 6) sets all three marks and clears FIT_RESULT.
TEST(ModeHandlers, ARepeatedModeForcesNoRecalculation) {
  struct Case {
    const char* commands;
    int mode;
    int dimension;
    bool marked;
  };
  const Case cases[] = {
      {"ELLI\n", 0, 6, false}, {"EINZ\n", 1, 6, true}, {"DIM6\n", 0, 6, false}, {"DIM4\n", 0, 4, true},
  };
  for (const Case& k : cases) {
    DispatcherDriver d(k.commands);
    d.build_line();
    d.start(false);
    d.p.CALC_CONTROL.CALC_DIMENSION = 6;
    d.p.CALC_CONTROL.FIT_RESULT = true;
    clear_marks(d.p);
    d.run();
    EXPECT_EQ(d.p.CALC_CONTROL.CALCULATION_MODE, k.mode) << k.commands;
    EXPECT_EQ(d.p.CALC_CONTROL.CALC_DIMENSION, k.dimension) << k.commands;
    EXPECT_EQ(all_marked(d.p), k.marked) << k.commands;
    EXPECT_EQ(d.p.CALC_CONTROL.FIT_RESULT, !k.marked) << k.commands;
  }
}

// -3.7 is cut toward zero to -3; entering the cloud mode marks only the cloud, not the matrices.
TEST(ModeHandlers, PumaTruncatesItsTurnsAndEndsWithoutMarks) {
  DispatcherDriver d("PUMA,-3.7\n");
  d.build_line();
  d.start(false);
  clear_marks(d.p);
  d.run();
  EXPECT_EQ(d.p.CALC_CONTROL.CLOUD_CHOICE, -3);
  EXPECT_EQ(d.p.CALC_CONTROL.CALCULATION_MODE, 2);
  EXPECT_TRUE(d.p.CALC_CONTROL.CLOUD_STALE);
  EXPECT_FALSE(d.p.CALC_CONTROL.MATRICES_STALE);
}

TEST(ListingHandlers, ResultLineOfTheEllipseAndTheEndOrbit) {
  DispatcherDriver d("DIM4\nKELL,4,0,9,0\nAUSG\nSOLB,1\nAUSG\n");
  d.build_line();
  d.start(false);
  VARUS(d.p);
  d.run();
  // Three drifts of 600 mm in all: x² = 4 + 600²·(10²·1e-6/4) with εx = 10 mm·mrad, y² = 9 + 600²·(20²·1e-6/9).
  EXPECT_TRUE(d.shows_line(" (   3)     13.000 0.0150000       25.000 0.0266667"));
  // SOLB,1 starts the orbit at x = 1 with no slope, so after the drifts it is still 1.
  EXPECT_TRUE(d.shows_line(" Sollb:      1.000 0.0000000        0.000 0.0000000"));
  EXPECT_TRUE(d.p.RUN_FLAGS.emittance_switch);
}

// The first AENV gives 1 to 2, and the final last element of 3 shows that the refused AENV in PUMA
// mode still stored its range.
TEST(ListingHandlers, EnvelopeRangeAndItsRefusalInCloudMode) {
  DispatcherDriver d("AENV,1,2\nPUMA,1\nAENV,0,3\n");
  d.build_line();
  d.start(false);
  VARUS(d.p);
  d.run();
  EXPECT_EQ(d.p.CALC_CONTROL.LISTING_FIRST, 1);  // from 0 or 1: from the start of the line
  EXPECT_EQ(d.p.CALC_CONTROL.LISTING_LAST, 3);
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 4);    // the end element stays
  EXPECT_TRUE(d.shows_line(" +++ Fehler: die Anweisung \"AENV\" geht nicht im PUMA-Mode."));
}

TEST(ListingHandlers, TransferMatrixWithTheSeparateParticlesMomentumInFourDimensions) {
  DispatcherDriver d("DIM4\nPREL\nMATR\n");
  d.build_line();
  d.start();
  VARUS(d.p);
  d.p.RUN_FLAGS.protocol_switch = 0;  // the long form goes to the open file all the same
  d.run();
  EXPECT_TRUE(d.shows_line(" Sollbahn:  0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00"));
  // The first row of the three drifts' matrix: 1 and their total length of 600 mm.
  EXPECT_TRUE(d.shows_line("              0.1000E+01   0.6000E+03   0.0000E+00   0.0000E+00"));
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("              0.10000000E+01   0.60000000E+03   0.00000000E+00   0.00000000E+00\n"),
            std::string::npos)
      << prot;
  EXPECT_NE(prot.find(" SOLLBAHN:    0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00\n"),
            std::string::npos);
}

TEST(ListingHandlers, BeamMatrixRowsAndDerivativesWithoutVariables) {
  DispatcherDriver d("DIM4\nKELL,4,0,9,0\nAELL\nMATF\n");
  d.build_line();
  d.start(false);
  VARUS(d.p);
  d.run();
  // Four rows of four values: the beam matrix at the end of the three drifts.
  EXPECT_TRUE(d.shows_line("              0.1300E+02   0.1500E-01   0.0000E+00   0.0000E+00"));
  EXPECT_TRUE(d.shows_line("              0.0000E+00   0.0000E+00   0.2667E-01   0.4444E-04"));
  // MATF has no coupled elements to take derivatives by, so it only gives its refusal.
  EXPECT_TRUE(d.shows_line(" +++ Fehler: kein Element variabel"));
}

}  // namespace
}  // namespace tarvo

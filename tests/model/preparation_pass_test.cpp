/*
 * Checks VARUS, the pass that prepares the element table: it pairs and repairs structure elements,
 * resolves references, draws random values, derives fit rows and coupling chains from the coupling
 * codes, and sums line totals. PassTest pads the line with drifts and reads DECODE_LINK, where
 * each entry names the next coupled element and 0 ends a chain, along with the FIT_CONSTRAINTS
 * rows. Many tests edit the table and run VARUS again to see what the first run left behind.
 * VARUS_DECO is also called alone with an element index.
 */
#include "model/preparation_pass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line_fixture.h"
#include "model/field_values.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct PassTest : LineFixture {
  int decode(int i) const { return p.ELEMENT_AUX.DECODE_LINK[static_cast<std::size_t>(i)]; }
  FitRow row(int k) const { return p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(k)]; }
  // Appends drifts of length 1 until the table holds n elements.
  void fill_to(int n) {
    while (table.count < n) drift(1);
  }
};

TEST_F(PassTest, EmptyLineGetsTheStartMomentum) {
  // Even an empty line gets a positive momentum in record 1 and one superperiod.
  table.count = 0;
  p.CALC_CONTROL.END_ELEMENT = 0;
  VARUS(p);
  EXPECT_GT(p.ELEMENT_RECORD2[1].momentum, 0.0);
  EXPECT_EQ(p.CALC_CONTROL.SUPERPERIODS, 1);
}

TEST_F(PassTest, AttachedMultipolesAreHandedToTheNextMagnet) {
  drift(1);
  // Multipoles with a negative subtype attach to the next active magnet, skipping the switched-off
  // -3. component_first and component_last bracket them.
  const int m1 = add(21, 0, 0.1, -3);
  const int m2 = add(21, 0, 0.1, -4);
  add(-3, 100);
  const int q = add(3, 100, 0.01);
  VARUS(p);
  EXPECT_EQ(p.ELEMENT_RECORD2[q].component_first, m1);
  EXPECT_EQ(p.ELEMENT_RECORD2[q].component_last, m2);
}

TEST_F(PassTest, OneSidedCouplingsAreDropped) {
  fill_to(12);
  // Codes above 500 name a partner index (code − 500): 7 and 12 name each other, and 5 names
  // itself. Once 12 is cleared, 7 is one-sided and dropped, and 530 names index 30 beyond the
  // 13-element line.
  table.coupling(7) = 512;
  table.coupling(12) = 507;
  table.coupling(5) = 505;
  table.coupling(3) = -1;
  VARUS(p);
  EXPECT_EQ(table.coupling(7), 512);
  EXPECT_EQ(table.coupling(5), 505);
  EXPECT_EQ(table.coupling(3), -1);
  table.coupling(12) = 0;
  table.coupling(9) = 530;  // partner beyond the line
  VARUS(p);
  EXPECT_EQ(table.coupling(7), 0);
  EXPECT_EQ(table.coupling(9), 0);
}

TEST_F(PassTest, RandomValuesRepeatWhileTheSeedIsPositiveAndStayOutOfTheUndoJournal) {
  // Codes 101 and 103 draw values within the widths in parameters 6 and 7: dx within ±2 and the
  // field within 5 ± 1. With a positive RANDOM_SEED a second pass repeats the draws, and neither
  // pass opens an undo set.
  const int mis = add(19, 0, 0, 0, "", 103);
  table.param(mis, 6) = 2.0;
  table.param(mis, 7) = 3.0;
  const int multipole = add(21, 0, 0, 3, "", 101);
  table.param(multipole, 6) = 1.0;
  table.param(multipole, 7) = 5.0;
  VARUS(p);
  const double dx = table.param(mis, 4);
  const double da = table.param(mis, 5);
  const double field = ELTES(p, multipole, 0.0);
  EXPECT_LE(std::fabs(dx), 2.0);
  EXPECT_NE(dx, 0.0);
  EXPECT_GE(field, 4.0);
  EXPECT_LE(field, 6.0);
  VARUS(p);
  EXPECT_EQ(table.param(mis, 4), dx);
  EXPECT_EQ(table.param(mis, 5), da);
  EXPECT_EQ(UNDO_STATE(p), 0);
  EXPECT_FALSE(p.UNDO_JOURNAL.SET_OPEN);
  p.CALC_CONTROL.RANDOM_SEED = 0;
  VARUS(p);
  EXPECT_NE(table.param(mis, 4), dx);
}

TEST_F(PassTest, MatricesScaleEmittancesAndAcceleratingMatricesTheMomentum) {
  p.BEAM_STATE.horizontal_emittance = 10;
  p.BEAM_STATE.vertical_emittance = 20;
  const int plane = add(9, 2, 0);
  table.param(plane, 6) = 0;
  table.param(plane, 7) = 1;
  const int ext = add(12, 0, 0, 5, "", 1);
  ExternalMatrices& x = p.EXTERNAL_MATRICES;
  x.at(5, 1, 1) = 0.9;
  x.at(5, 3, 3) = 0.9;
  const int after = drift(1);
  VARUS(p);
  // Record 0 carries the scaled emittances, 10·2·0.9 = 18 and 20·0.9 = 18. The momentum after the
  // matrix is divided by 0.9.
  EXPECT_NEAR(p.ELEMENT_RECORD2[0].scale, 10 * 2 * 0.9, 1e-12);
  EXPECT_NEAR(p.ELEMENT_RECORD2[0].third, 20 * 0.9, 1e-12);
  EXPECT_NEAR(p.ELEMENT_RECORD2[after].momentum / p.ELEMENT_RECORD2[plane].momentum, 1 / 0.9, 1e-12);
  EXPECT_EQ(p.ELEMENT_AUX.DECODE_LINK[0], -1);
  // A matrix number outside the store is refused, never read.
  table.subtype(ext) = 1001;
  VARUS(p);
  EXPECT_NE(output().find("externe Matrix Nr.  1001"), std::string::npos);
  EXPECT_NEAR(p.ELEMENT_RECORD2[after].momentum, p.ELEMENT_RECORD2[plane].momentum, 1e-15);
}

TEST_F(PassTest, SmallRepairsOfBunchersAndMonitors) {
  const int buncher = add(15);
  table.param(buncher, 6) = 7;
  const int monitor = add(29);
  table.param(monitor, 8) = 0;
  const int kept = add(30);
  table.param(kept, 8) = -1;
  p.CALC_CONTROL.DATA_VERSION = 504;
  p.SETTINGS_VARIABLES.monitor_polarity_h = -1;
  // At DATA_VERSION 504 the buncher keeps parameter 6, and a monitor with parameter 8 = 0 takes
  // monitor_polarity_h. At 503 the buncher's parameter 6 is reset to 0.
  VARUS(p);
  EXPECT_EQ(table.param(buncher, 6), 7.0);
  EXPECT_EQ(table.param(monitor, 8), -1.0);
  EXPECT_EQ(table.param(kept, 8), -1.0);
  p.CALC_CONTROL.DATA_VERSION = 503;
  VARUS(p);
  EXPECT_EQ(table.param(buncher, 6), 0.0);
}

TEST_F(PassTest, StrippersAndDegradersChangeTheParticle) {
  const int before = drift(1);
  const int keep = add(33, 0, 0, 1);
  const int strip = add(33, 10, 0, 1);
  table.param(strip, 7) = 4;  // charge 6 → 4
  const int after = drift(1);
  const int degrader = add(35, 0, 0, 2);
  VARUS(p);
  // A stripper with parameter 4 = 0 keeps the ratio at 1.
  EXPECT_NEAR(table.param(keep, 8), 1.0, 1e-12);
  const double ratio = p.ELEMENT_RECORD2[before].momentum / p.ELEMENT_RECORD2[after].momentum;
  // Same velocity, momentum per charge of the ion mass A − Q·me.
  const double me = ELECTRON_MASS_U;
  // With A = 12 the ratio is about 2/3, and it is stored in the stripper's parameter 8.
  EXPECT_NEAR(ratio, (12 - 6 * me) / 6 / ((12 - 4 * me) / 4), 1e-12);
  EXPECT_NEAR(table.param(strip, 8), ratio, 1e-12);
  EXPECT_EQ(p.RUN_FLAGS.FIRST_STRIPPER, strip);
  EXPECT_EQ(table.param(degrader, 8), 1.0);
  EXPECT_TRUE(p.RUN_FLAGS.STRIPPER2_SEEN);

  // A foil before a stripper gives it an energy loss.
  const int foil = add(16, 0, 10, 6);
  table.param(foil, 6) = 12;
  table.param(foil, 7) = 6;
  // The foil is given mass 12 and charge 6, and the stripper after it ends up with a negative
  // parameter 5.
  const int second = add(33, 0, 0, 1);
  VARUS(p);
  EXPECT_LT(table.param(second, 5), 0.0);
}

TEST_F(PassTest, MultipletLengthRule) {
  const int multiplet = add(16, 1000, 0, 2);
  table.param(multiplet, 6) = 300;
  const int q1 = add(3, 0, 1.0);
  const int d = drift(0);
  const int q2 = add(3, 0, -1.0);
  // Total length 1000 with 300 per quadrupole leaves 1000 − 600 = 400 for the drift.
  VARUS(p);
  EXPECT_EQ(table.param(q1, 4), 300.0);
  EXPECT_EQ(table.param(q2, 4), 300.0);
  EXPECT_EQ(table.param(d, 4), 400.0);
  table.type(d) = 3;  // not the doublet shape: nothing changes
  table.param(q1, 4) = 1;
  VARUS(p);
  EXPECT_EQ(table.param(q1, 4), 1.0);
}

TEST_F(PassTest, StructureElementsArePairedAndRepaired) {
  const int stray_end = add(13);
  const int open = add(13, 0, 0, -5);
  drift(1);
  const int close = add(13);
  const int by_number = add(14, 0, 0, open - 1);
  const int by_name = add(14);
  table.second_text(by_name) = "NOWHERE";
  const int box = add(31, 0, 0, 1, "BOX");
  const int second_box = add(31, 0, 0, 1);
  const int box_end = add(31);
  // A close with no open is switched off, and the open's subtype -5 becomes -1. A reference whose
  // subtype is the open's index less one links to it, while an unknown name links to element 1.
  // The inner box links to itself and the box label is blanked.
  VARUS(p);
  EXPECT_EQ(table.type(stray_end), -13);
  EXPECT_EQ(table.link(open), close);
  EXPECT_EQ(table.link(close), open);
  EXPECT_EQ(table.subtype(open), -1);
  EXPECT_EQ(table.link(by_number), open);
  EXPECT_EQ(table.link(by_name), 1);
  EXPECT_EQ(table.link(box), box_end);
  EXPECT_EQ(table.link(second_box), second_box);
  EXPECT_TRUE(table.label(box).is_blank());
  EXPECT_EQ(p.ELEMENT_WALK.WALK_FIRST_BLOCK, open);
  EXPECT_EQ(p.CALC_CONTROL.FIRST_VARIABLE, open);
}

TEST_F(PassTest, SeventeenNestedBlocksSwitchOffTheInnermostEnd) {
  std::vector<int> opens;
  for (int k = 0; k < 17; ++k) opens.push_back(add(13, 0, 0, 1));
  std::vector<int> closes;
  for (int k = 0; k < 17; ++k) closes.push_back(add(13));
  // The first close is switched off and the remaining 16 pairs nest outermost-first.
  VARUS(p);
  EXPECT_EQ(table.type(closes[0]), -13);
  EXPECT_EQ(table.link(opens[0]), closes[16]);
  EXPECT_EQ(table.link(opens[15]), closes[1]);
}

TEST_F(PassTest, ReferenceChainsResolveAndEndlessOnesAreCut) {
  const int open = add(13, 0, 0, 1);
  drift(1);
  const int close = add(13);
  const int r1 = add(14, 0, 0, open - 1);
  const int r2 = add(14, 0, 0, r1 - 1);
  const int self = add(14);
  table.subtype(self) = self - 1;
  // r2 refers to r1, which refers to the open, so r2 resolves to the open. A reference to itself
  // is cut to 0.
  VARUS(p);
  EXPECT_EQ(table.link(r2), open);
  EXPECT_EQ(table.link(self), 0);
  (void)close;
}

TEST_F(PassTest, FitCodesGiveRowsAndCouplingChains) {
  fill_to(40);
  table.coupling(20) = 5;
  // Code 5 on element 20 gives two rows, slots 1 and 2, and no chain.
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 2);
  EXPECT_EQ(row(1).variable_slot, 1);
  EXPECT_EQ(row(1).variable_element, 20);
  EXPECT_EQ(row(2).variable_slot, 2);
  EXPECT_EQ(decode(20), 0);

  table.coupling(20) = 0;
  table.coupling(10) = 11;
  table.coupling(14) = 11;
  table.coupling(30) = 13;
  // Codes 11, 11 and 13 chain 10 → 14 → 30 with one fit row, and 10 becomes FIRST_VARIABLE.
  // END_ELEMENT 20 then ends the chain at 14.
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 1);
  EXPECT_EQ(decode(10), 14);
  EXPECT_EQ(decode(14), 30);
  EXPECT_EQ(decode(30), 0);
  EXPECT_EQ(p.CALC_CONTROL.FIRST_VARIABLE, 10);
  p.CALC_CONTROL.END_ELEMENT = 20;
  VARUS(p);
  EXPECT_EQ(decode(14), 0);

  // Digit 8 varies the strength of the element before; six rows at most.
  p.CALC_CONTROL.END_ELEMENT = 40;
  for (int k : {10, 14, 30}) table.coupling(k) = 0;
  table.coupling(20) = 8;
  for (int k : {22, 24, 26}) table.coupling(k) = 7;
  // Code 8 on element 20 puts the first row on element 19. The six-row cap stops at element 24.
  VARUS(p);
  EXPECT_EQ(row(1).variable_element, 19);
  EXPECT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 6);
  EXPECT_EQ(row(6).variable_element, 24);

  // VARUS_DECO with 0 leaves no rows, and with 35 after code 1 there it leaves one row.
  VARUS_DECO(p, 0);
  EXPECT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 0);
  table.coupling(35) = 1;
  VARUS_DECO(p, 35);
  EXPECT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 1);
  EXPECT_EQ(row(1).variable_element, 35);
}

TEST_F(PassTest, SplitMagnetsShareTheirCodeAndScaleTheirSteps) {
  const int q1 = add(3, 100, 0.01, 0, "QD1", 21);
  drift(10);
  const int q2 = add(3, 100, 0.01, 0, "QD1", 0);
  const int f1 = add(7, 0, 2000);
  add(5, 10, 2000, 0, "B1", 18);
  drift(10);
  const int f2 = add(7, 0, 2200);
  const int b2 = add(5, 10, 2200, 0, "B1", 0);
  // The unlabelled-code second part of each split magnet takes the first part's code and is
  // chained after it. The pole faces scale by the radius ratio 2200 / 2000 = 1.1.
  VARUS(p);
  EXPECT_EQ(table.coupling(q2), 21);
  EXPECT_EQ(decode(q1), q2);
  EXPECT_EQ(table.coupling(b2), 18);
  EXPECT_NEAR(p.ELEMENT_RECORD2[f1].scale, 1.0, 1e-15);
  EXPECT_NEAR(p.ELEMENT_RECORD2[f2].scale, 1.1, 1e-15);
  EXPECT_EQ(decode(f1), f2);
}

TEST_F(PassTest, ClosingStepsMarkPoleFacesAndConvertEdgeMultipoles) {
  const int lone = add(7);
  drift(1);
  const int backwards = add(5, 30, -1000);
  drift(1);
  const int entrance = add(7, 0, 0);
  add(5, 30, 1000);
  const int exit = add(7, 0, 0);
  const int edge = add(21, 0, 2.0, 13);
  const int plain_exit_dipole = add(5, 10, 500);
  const int plain_exit = add(7);
  VARUS(p);
  // A lone face gets subtype -1. The entrance face points to itself and takes the radius, while
  // the exit face points to the entrance with radius 0. The edge multipole becomes 1 / (2·2·1000),
  // and the face after the plain dipole names that dipole.
  EXPECT_EQ(table.subtype(lone), -1);
  EXPECT_EQ(table.param(backwards, 5), 1000.0);  // the radius takes the sign of the angle
  EXPECT_EQ(table.subtype(entrance), entrance);
  EXPECT_EQ(table.param(entrance, 5), 1000.0);
  EXPECT_EQ(table.subtype(exit), entrance);
  EXPECT_EQ(table.param(exit, 5), 0.0);
  EXPECT_NEAR(table.param(edge, 5), 1.0 / (2 * 2.0 * 1000), 1e-15);
  EXPECT_EQ(table.subtype(plain_exit), plain_exit_dipole);
  // A second pass leaves the converted edge value as it is.
  VARUS(p);
  EXPECT_NEAR(table.param(edge, 5), 0.00025, 1e-15);
}

TEST_F(PassTest, FirstVariableMovesBeforeSkewQuadrupolesAndHorizontalDipoles) {
  drift(1);
  const int dipole = add(5, 10, 1000, 0, "", 1);
  // Code 1 on a type-5 dipole puts FIRST_VARIABLE one element before it. As type 6 it stays on the
  // dipole, and with code 508 it falls back to 1.
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.FIRST_VARIABLE, dipole - 1);
  table.type(dipole) = 6;
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.FIRST_VARIABLE, dipole);
  table.coupling(dipole) = 508;
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.FIRST_VARIABLE, 1);
}

TEST_F(PassTest, LineTotalsPeriodsAndEndMark) {
  const int d = drift(1000);
  add(5, 90, 1000);
  p.CALC_CONTROL.PERIOD_FIRST = 2;
  p.CALC_CONTROL.PERIOD_LAST = d;
  // A stray type just past the end, which the pass clears.
  table.type(table.count + 1) = 3;
  // With 1000 plus 1000·π/2, a quarter turn gives four superperiods, and RING_PERIODS is four
  // times the length in metres, rounded. With PERIOD_FIRST 1 and COMPRESSION_STATE 1 there is one
  // superperiod and a preset 77 is kept.
  VARUS(p);
  const double length = 1000 + 1000 * 90 * DEGREE;
  EXPECT_NEAR(p.BEAM_STATE.LINE_LENGTH, length, 1e-9);
  EXPECT_EQ(p.BEAM_STATE.LINE_BEND, 90.0);
  EXPECT_EQ(p.TIME_STATE.LINE_TURNS, 0.25f);
  EXPECT_EQ(p.CALC_CONTROL.SUPERPERIODS, 4);
  EXPECT_EQ(p.CALC_CONTROL.RING_PERIODS, 4 * static_cast<int>(static_cast<float>(length / 1000 + 0.5)));
  EXPECT_NEAR(p.BEAM_STATE.RING_RADIUS, 4 * p.TIME_STATE.LINE_LENGTH_SP / 6.2831853072 * 0.001, 1e-9);
  EXPECT_EQ(table.type(table.count + 1), 0);
  p.CALC_CONTROL.PERIOD_FIRST = 1;
  p.CALC_CONTROL.COMPRESSION_STATE = 1;
  p.CALC_CONTROL.RING_PERIODS = 77;
  VARUS(p);
  EXPECT_EQ(p.CALC_CONTROL.SUPERPERIODS, 1);
  EXPECT_EQ(p.CALC_CONTROL.RING_PERIODS, 77);
}

TEST_F(PassTest, SinusoidalPatternDrivesSextupoles) {
  const int marker = add(16, 0, 90, 9);
  table.param(marker, 6) = 4.0;  // B
  table.param(marker, 7) = 0.5;  // counts as one period
  const int s1 = add(21, 0, 0, 3);
  drift(100);
  const int skew = add(22, 0, 0.7, 3);
  const int s2 = add(21, 0, 0, 3);
  // The type-21 sextupoles get 4 / 2e6, while the skew one keeps 0.7. The marker chains through
  // component_first, ending at 0, and its third is 2π / 100. Nothing is journaled.
  VARUS(p);
  EXPECT_NEAR(table.param(s1, 5), 4.0 / 2e6, 1e-18);  // A = 0: the field is B everywhere
  EXPECT_EQ(table.param(skew, 5), 0.7);
  EXPECT_EQ(p.ELEMENT_RECORD2[marker].component_first, s1);
  EXPECT_EQ(p.ELEMENT_RECORD2[s1].component_first, s2);
  EXPECT_EQ(p.ELEMENT_RECORD2[s2].component_first, 0);
  EXPECT_NEAR(p.ELEMENT_RECORD2[marker].third, 2 * 3.1415926536 / 100, 1e-15);
  EXPECT_EQ(UNDO_STATE(p), 0);
}

}  // namespace
}  // namespace tarvo

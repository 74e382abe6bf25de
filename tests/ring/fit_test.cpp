// The least-squares fit on the first example system (two doublets): both fit sets converge and
// the fitted line meets its constraints; a fit that cannot reach its target stops with its status
// and message at the best point it found; the constraint entry, the standard variables, the fit
// sets, the quick fit and the variable listing.
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "interp/language.h"
#include "model/preparation_pass.h"
#include "ring/fit_iteration.h"
#include "optics/fit_listings.h"
#include "ring/fit_quantities.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "ring/quadrupole_fit.h"
#include "platform/fio/internal_file.h"
#include "optics/optics_line.h"
#include "store/example_systems.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;

// The first example system "-2D-" built in memory, with fit set 1 active.
struct TwoDoublets : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;
  FitConstraints& f = p.FIT_CONSTRAINTS;

  TwoDoublets() {
    select_language(p, 'D');
    INITB(p);
    ORKUSINIT(p, 2);
    VARUS(p);
  }
  // Runs the fit and returns its status.
  int fit(int* steps = nullptr) {
    int n = -1, status = -1;
    RECH(p, n, status);
    if (steps != nullptr) *steps = n;
    return status;
  }
  // Value of the quantity of row r for the present strengths.
  double value(int r) {
    mark_for_recalculation(p.CALC_CONTROL);
    AUSG(p, 0, 1);
    return AUSG(p, f.row[r].CODE_I, f.row[r].CODE_J);
  }
  double chi() {
    double sum = 0.0;
    for (int r = 1; r <= p.CALC_CONTROL.FIT_ROW_COUNT; ++r) {
      const double d = f.WEIGHT[r] * (f.TARGET[r] - value(r));
      sum += d * d;
    }
    return std::sqrt(sum);
  }
  double strength(int i) const { return table.param(i, 5); }
  // Fit set 2, whose standard variables are the last doublet, with R12 = R34 = 0 at the end as its
  // rows, both of the given weight.
  void imaging_rows(double weight) {
    FITN(p, 2);
    FSTD(p, -12, 0.0, weight);
    FSTD(p, -34, 0.0, weight);
    VARUS(p);
  }
  std::string output() const { return t.output(); }
};

TEST_F(TwoDoublets, FirstFitSetMeetsWaistsAndSizesAndOneUndoTakesItBack) {
  // Rows from FSTD(2, 0.5, 2) and FSTD(1, 0, 0): σ11 = 0.5 and σ33 = 2 mm², σ12 = σ34 = 0; the
  // four quadrupoles of subtype 1 are the variables.
  ASSERT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 4);
  EXPECT_EQ(f.row[3].CODE_I, 1);
  EXPECT_EQ(f.row[3].CODE_J, 2);
  const std::array<double, 4> before{strength(3), strength(5), strength(7), strength(9)};
  int steps = 0;
  ASSERT_EQ(fit(&steps), FIT_CONVERGED);
  EXPECT_GT(steps, 0);
  EXPECT_LT(chi(), 0.1);
  // Within what chi < 0.1 leaves each row: 0.1 for a weight of 1, 1 for a weight of 0.1.
  EXPECT_NEAR(value(1), 0.5, 0.1);  // σ11 in mm², weight 1
  EXPECT_NEAR(value(2), 2.0, 0.1);  // σ33
  EXPECT_NEAR(value(3), 0.0, 1.0);  // σ12 in mm·mrad, weight 100 per mm·rad, 0.1 per mm·mrad
  EXPECT_NEAR(value(4), 0.0, 1.0);  // σ34
  EXPECT_TRUE(p.CALC_CONTROL.FIT_RESULT);
  RECH_MESS(p, steps, FIT_CONVERGED);
  EXPECT_THAT(output(), HasSubstr("  Konvergenz nach " + fio::format_record("(I2)", {steps}) +
                                  " Iterationen  herzlichen Glückwunsch!"));
  // Refined to chi < 0.001, the line is mirror-symmetric again: the waist at the start is imaged
  // onto the end (chi < 0.1 leaves the strengths that far from the symmetric solution).
  RECH_LIMIT(p, 0.001);
  ASSERT_EQ(fit(), FIT_CONVERGED);
  EXPECT_NEAR(strength(3), strength(9), 1e-6);
  EXPECT_NEAR(strength(5), strength(7), 1e-6);
  // Each fit is one undo step.
  FITN_UNDO(p);
  FITN_UNDO(p);
  EXPECT_EQ((std::array<double, 4>{strength(3), strength(5), strength(7), strength(9)}), before);
}

TEST_F(TwoDoublets, LastDoubletImagesTheStartOntoTheEnd) {
  // Fit set 2: the standard variables chose the last doublet; R12 = R34 = 0 at the end.
  imaging_rows(1.0);
  ASSERT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 2);
  EXPECT_EQ(f.row[1].variable_element, 7);
  EXPECT_EQ(f.row[2].variable_element, 9);
  const double qf1 = strength(3);
  ASSERT_EQ(fit(), FIT_CONVERGED);
  EXPECT_NEAR(value(1), 0.0, 0.1);  // R34 in mm/mrad, weight 1
  EXPECT_NEAR(value(2), 0.0, 0.1);  // R12
  EXPECT_NEAR(p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(1, 2), value(2) * 1000.0, 1e-9);
  EXPECT_EQ(strength(3), qf1) << "not a variable of this set";
}

TEST_F(TwoDoublets, UnreachableTargetStopsAtTheBestPointWithTheStopMessage) {
  // One variable (QF2) against σ11 = −1 mm²: the size can only be made as small as possible.
  FITN(p, 2);
  for (int i = 1; i <= table.count; ++i) table.coupling(i) = 0;
  table.coupling(9) = 1;
  for (int k = 1; k <= 6; ++k) FSTD(p, 11, -1.0, 1.0);
  VARUS(p);
  ASSERT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 1);
  const double chi_before = chi();
  int steps = 0;
  const int status = fit(&steps);
  ASSERT_TRUE(status == FIT_GAVE_UP || status == FIT_NO_REDUCTION) << status;
  const double best = p.BEAM_STATE.fit_values[SEARCH_BEST_CHI];
  // The strengths are those of the reported result, the best of every evaluation of the fit.
  EXPECT_NEAR(chi(), best, 1e-9 * best);
  EXPECT_LT(best, chi_before);
  std::array<double, 18> history{};
  const int n = RECH_HISTORY(p, history);
  for (int k = 0; k < n; ++k) EXPECT_LE(best, history[static_cast<std::size_t>(k)] * (1.0 + 1e-6)) << k;
  // The smallest σ11 that the strength can give, found by a scan: the fit stopped close to it.
  const double k_fit = strength(9);
  double smallest = 1e30;
  for (int s = -400; s <= 400; ++s) {
    table.param(9, 5) = k_fit * (1.0 + s * 0.0005);
    smallest = std::min(smallest, value(1));
  }
  table.param(9, 5) = k_fit;
  EXPECT_NEAR(value(1), smallest, 0.01 * smallest);
  RECH_MESS(p, steps, status);
  EXPECT_THAT(output(), HasSubstr(status == FIT_GAVE_UP ? " Abbruch nach" : " Divergenz nach"));
  EXPECT_THAT(output(), HasSubstr(fio::format_record("(F10.5)", {best})));
}

TEST_F(TwoDoublets, FitThatGivesUpInTheLineSearchReportsTheBestChiTheSearchFound) {
  // The unreachable target of the test above, with a scan of one trial only: the first pass
  // gives up inside its line search, after a trial better than the start.
  FITN(p, 2);
  for (int i = 1; i <= table.count; ++i) table.coupling(i) = 0;
  table.coupling(9) = 1;
  for (int k = 1; k <= 6; ++k) FSTD(p, 11, -1.0, 1.0);
  VARUS(p);
  p.FIT_STATE.iteration.search_limit = 0;
  const double chi_before = chi();
  int steps = -1;
  ASSERT_EQ(fit(&steps), FIT_GAVE_UP);
  EXPECT_EQ(steps, 0);
  const double best = p.BEAM_STATE.fit_values[SEARCH_BEST_CHI];
  EXPECT_LT(best, chi_before);
  EXPECT_NEAR(chi(), chi_before, 1e-9 * chi_before) << "no step was applied";
  std::array<double, 18> history{};
  ASSERT_EQ(RECH_HISTORY(p, history), 1);
  EXPECT_NEAR(history[0], best, 1e-6 * best);
  RECH_MESS(p, steps, FIT_GAVE_UP);
  EXPECT_THAT(output(), HasSubstr(fio::format_record("(F10.5)", {best})));
}

// Weights that are all below 1 do not make targets reached: with weight 0.01 on R12 = R34 = 0 the
// fit stops with chi below 0.1 while R12 and R34 stay far from 0 (the threshold holds for the rows
// weighed against the most weighted one); with weight 1 the fit brings them within 0.1.
TEST_F(TwoDoublets, WeightsBelowOneAloneDoNotReachTheTargets) {
  imaging_rows(0.01);
  ASSERT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 2);
  ASSERT_EQ(fit(), FIT_CONVERGED);
  EXPECT_LT(chi(), 0.1);
  EXPECT_GT(std::hypot(value(1), value(2)), 1.0);
  EXPECT_FALSE(fit_targets_reached(p));
  f.WEIGHT[1] = f.WEIGHT[2] = 1.0;
  ASSERT_EQ(fit(), FIT_CONVERGED);
  EXPECT_LT(std::hypot(value(1), value(2)), 0.1);
  EXPECT_TRUE(fit_targets_reached(p));
}

TEST_F(TwoDoublets, QuantityThatCannotBeComputedStopsTheFitInsteadOfUsingStaleValues) {
  // The closed orbit (code 106) cannot be found when its tracking run loses the particle (a kick at
  // the end of the line beyond plot ranges of 0): the fit stops at once with an error line.
  const int kick = ++table.count;
  table.clear_element(kick);
  table.type(kick) = 21;
  table.subtype(kick) = 1;
  table.param(kick, 5) = 1e-6;
  p.CALC_CONTROL.END_ELEMENT = kick;
  for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = 0.0f;
  VARUS(p);
  FSTD(p, 106, 1.0, 0.0);
  const double qf1 = strength(3);
  int steps = -1;
  EXPECT_EQ(fit(&steps), FIT_GAVE_UP);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(strength(3), qf1);
  EXPECT_THAT(output(), HasSubstr(" +++ Fehler: keine geschlossene Bahn gefunden - Fit abgebrochen"));
}

TEST_F(TwoDoublets, RowsThatNameNoQuantityAreRefusedBeforeAnyRun) {
  f.row[2].CODE_I = f.row[1].CODE_I;
  f.row[2].CODE_J = f.row[1].CODE_J;
  EXPECT_EQ(fit(), FIT_BAD_CODES);
  FITN(p, 2);
  VARUS(p);
  f.row[1].CODE_I = 2;
  f.row[1].CODE_J = 0;  // column 0 names no element
  EXPECT_EQ(fit(), FIT_BAD_CODES);
  for (int i = 1; i <= table.count; ++i) table.coupling(i) = 0;
  VARUS(p);
  EXPECT_EQ(fit(), FIT_NO_ROWS);
  EXPECT_EQ(RECH_MESS(p, 0, FIT_NO_ROWS), 1);
  EXPECT_THAT(output(), HasSubstr(" +++ Fehler: kein Element variabel"));
}

TEST_F(TwoDoublets, QuickFitFocusesAtTheEndAndGivesTheUserDefinitionBack) {
  ASSERT_EQ(fit(), FIT_CONVERGED);  // end sizes 0.5 and 2 mm²
  const FitConstraints user = f;
  std::array<int, 10> codes{};
  for (int i = 1; i <= 10; ++i) codes[static_cast<std::size_t>(i - 1)] = table.coupling(i);
  const double qf1 = strength(3), qd1 = strength(5);
  int status = 99;
  QFIT(p, 1, 0, 10, 11, 0.6, 33, 2.5, status);
  EXPECT_EQ(status, 0);
  // The two nearest quadrupoles gave the end sizes 0.6 and 2.5 mm² (weights 10: within 0.01).
  mark_for_recalculation(p.CALC_CONTROL);
  AUSG(p, 0, 1);
  EXPECT_NEAR(AUSG(p, 1, 1), 0.6, 0.01);
  EXPECT_NEAR(AUSG(p, 3, 3), 2.5, 0.01);
  EXPECT_EQ(strength(3), qf1);
  EXPECT_EQ(strength(5), qd1);
  for (int r = 1; r <= FIT_ROWS; ++r) {
    EXPECT_EQ(f.row[r].CODE_I, user.row[r].CODE_I);
    EXPECT_EQ(f.TARGET[r], user.TARGET[r]);
    EXPECT_EQ(f.WEIGHT[r], user.WEIGHT[r]);
  }
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(table.coupling(i), codes[static_cast<std::size_t>(i - 1)]) << i;
  // A mode the quick fit does not know changes nothing.
  QFIT(p, 7, 0, 10, 11, 4.0, 33, 9.0, status);
  EXPECT_EQ(status, FIT_BAD_CODES);
  EXPECT_THAT(output(), HasSubstr("Schnellfit-Modus     7 gibt es nicht"));
}

TEST_F(TwoDoublets, VariableListShowsEachVariableAndItsFamily) {
  table.coupling(3) = 11;
  table.coupling(9) = 11;  // QF1 and QF2 one family
  VARUS(p);
  AVAR(p, 1);
  const std::string out = output();
  // The strengths were entered in single precision.
  EXPECT_THAT(out, HasSubstr(" 1. Variable: QF1             El-#    2 pos 5 (V= 11)    -0.0035999999 (   -23.8475172014)"));
  EXPECT_THAT(out, HasSubstr("         und: QF2             El-#    8 pos 5 (V= 11)    -0.0035999999 ("));
  EXPECT_THAT(out, HasSubstr(" 2. Variable: QD1             El-#    4 pos 5 (V=  1)"));
}

// --- the constraint entry ---

struct Constraint {
  int code;
  double a, b;
  int i, j;
  double target, weight;
};

TEST(FitTable, ConstraintCodesGoToRowOneAsTheirPairs) {
  TestProgram t;
  Program& p = t.p();
  const Constraint cases[] = {
      {25, 0.5, 2.0, 2, 5, 0.5, 2.0},       {-25, 0.5, 2.0, -2, 5, 0.5, 2.0},  {17, 1.0, 1.0, 1, 7, 1.0, 1.0},
      {-17, 1.0, 1.0, 1, -7, 1.0, 1.0},     {100, 3.5, 7.0, 100, 4, 7.0, 1.0}, {100, -2.5, 7.0, 100, -3, 7.0, 1.0},
      {101, 0.0, 1.0, 101, 1, 1.0, 1.0},    {101, 10.0, 1.0, 101, 11, 1.0, 1.0}, {101, 17.0, 1.0, 101, 16, 1.0, 1000.0},
      {101, 25.0, 1.0, 101, 25, 1.0, 1.0}, {101, 2.0, 1.0, 101, 2, 1.0, 1.0}, {101, 3.0, 1.0, 101, 3, 1.0, 1.0},
      {106, -2.0, 1.0, 106, -2, 1.0, 0.001},
  };
  for (const Constraint& k : cases) {
    ASSERT_EQ(FSTD(p, k.code, k.a, k.b), 0) << k.code;
    const FitConstraints& f = p.FIT_CONSTRAINTS;
    EXPECT_EQ(f.row[1].CODE_I, k.i) << k.code;
    EXPECT_EQ(f.row[1].CODE_J, k.j) << k.code;
    EXPECT_EQ(f.TARGET[1], k.target) << k.code;
    EXPECT_DOUBLE_EQ(f.WEIGHT[1], k.weight) << k.code;
  }
  // Codes that name no quantity the fit can evaluate change nothing.
  const FitConstraints before = p.FIT_CONSTRAINTS;
  for (int code : {0, -5, -7, -8, 18, 20, -30, 70, 111}) EXPECT_EQ(FSTD(p, code, 1.0, 1.0), 1) << code;
  EXPECT_EQ(FSTD(p, 105, NO_VALUE, 1.0), 1);
  for (int r = 1; r <= FIT_ROWS; ++r) EXPECT_EQ(p.FIT_CONSTRAINTS.row[r].CODE_J, before.row[r].CODE_J);
}

TEST(FitTable, StandardCodesFillTwoRowsAndRotationCycles) {
  TestProgram t;
  Program& p = t.p();
  FitConstraints& f = p.FIT_CONSTRAINTS;
  for (int r = 1; r <= FIT_ROWS; ++r) FSTD(p, 10 * r + 1, r, 1.0);  // (r, 1) with target r, rows 6..1
  f.row[4].variable_element = 44;
  f.row[2].OTHER_CODE_I = 9;
  FSTD(p, 3, 0.25, 0.5);
  EXPECT_EQ(f.row[1].CODE_I, 1);
  EXPECT_EQ(f.row[1].CODE_J, 1);
  EXPECT_EQ(f.row[2].CODE_I, 2);
  EXPECT_EQ(f.row[2].CODE_J, 1);
  // The table's weights 10 and 1000 belong to x in mm and x' in rad; x' is compared in mrad.
  EXPECT_EQ(f.WEIGHT[1], 10.0);
  EXPECT_EQ(f.WEIGHT[2], 1.0);
  EXPECT_EQ(f.TARGET[2], 0.5);
  EXPECT_EQ(f.TARGET[3], 6.0);  // the former row 1 moved down two rows
  EXPECT_EQ(f.TARGET[6], 3.0);
  EXPECT_EQ(f.row[4].variable_element, 44);
  EXPECT_EQ(f.row[2].OTHER_CODE_I, 9);
  const FitConstraints before = f;
  FSTD_ROTATE(p);
  EXPECT_EQ(f.TARGET[1], before.TARGET[6]);
  EXPECT_EQ(f.TARGET[2], before.TARGET[1]);
  for (int k = 1; k < 6; ++k) FSTD_ROTATE(p);
  for (int r = 1; r <= FIT_ROWS; ++r) EXPECT_EQ(f.TARGET[r], before.TARGET[r]);
  // The tunes of code 10 become the traces 2·cos(2πq).
  p.CALC_CONTROL.PERIOD_COUNT = 1;
  p.CALC_CONTROL.SUPERPERIODS = 1;
  p.BEAM_STATE.degree_factor = DEGREE;
  FSTD(p, 10, 0.25, 0.5);
  EXPECT_NEAR(f.TARGET[1], 0.0, 1e-15);
  EXPECT_NEAR(f.TARGET[2], -2.0, 1e-15);
  EXPECT_EQ(f.row[1].CODE_I, -12);
  EXPECT_EQ(f.row[2].CODE_J, 34);
}

// --- the standard variables ---

struct QuadrupoleLine : OpticsLine {
  QuadrupoleLine() {
    // Quadrupoles at elements 4, 7, 10, 13 (strengths +, −, +, − from the end), end element 15.
    const double k[4] = {-0.001, 0.001, -0.001, 0.001};
    for (int q = 0; q < 4; ++q) {
      drift(100.0);
      table.coupling(drift(100.0)) = 5;
      quad(k[q], 200.0);
    }
    drift(100.0);
    drift(100.0);
    table.coupling(12) = 503;  // coupled to element 3: not a search's to change
    table.coupling(14) = 4;
  }
  std::array<int, 16> codes() const {
    std::array<int, 16> out{};
    for (int i = 1; i <= 15; ++i) out[static_cast<std::size_t>(i)] = table.coupling(i);
    return out;
  }
};

TEST_F(QuadrupoleLine, SearchHandsOutTheNextQuadrupolesBackwardsFromTheEnd) {
  ASSERT_EQ(c.END_ELEMENT, 15);
  int found = 0;
  EXPECT_EQ(VSTD(p, 2, 2, 3, 0, 0, found), 0);
  EXPECT_EQ(found, 10);
  auto k = codes();
  EXPECT_EQ(k[13], 1);
  EXPECT_EQ(k[10], 1);
  EXPECT_EQ(k[14], 0);
  EXPECT_EQ(k[12], 503);
  EXPECT_EQ(k[11], 0);  // passed over and cleared
  EXPECT_EQ(k[9], 5) << "not reached yet";
  EXPECT_EQ(VSTD(p, 2, 2, 3, 0, 0, found), 0);
  EXPECT_EQ(found, 4);
  k = codes();
  EXPECT_EQ(k[7], 1);
  EXPECT_EQ(k[4], 1);
  EXPECT_EQ(k[9], 0);
  EXPECT_EQ(VSTD(p, 1, 1, 3, 0, 0, found), 1) << "no quadrupole before element 4";
}

TEST_F(QuadrupoleLine, FamiliesFollowTheSignsOfTheStrengths) {
  int found = 0;
  VSTD(p, 4, 2, 3, 0, 0, found);
  auto k = codes();
  EXPECT_EQ(k[13], 11);
  EXPECT_EQ(k[10], 21);
  EXPECT_EQ(k[7], 11);
  EXPECT_EQ(k[4], 21);
  EXPECT_EQ(p.FIT_STATE.vstd.family_code, 21);
  p.FIT_STATE.vstd.current = 0;
  VSTD(p, 3, 2, 3, 0, 0, found);
  k = codes();  // a new search opens its families from the type's code again
  EXPECT_EQ(k[13], 11);
  EXPECT_EQ(k[10], 1);
  EXPECT_EQ(k[7], 11);
  // A coupled quadrupole is not the search's to change.
  p.FIT_STATE.vstd.current = 0;
  table.coupling(13) = 510;
  VSTD(p, 1, 1, 3, 0, 0, found);
  EXPECT_EQ(table.coupling(13), 510);
  EXPECT_EQ(found, 10);
}

TEST_F(QuadrupoleLine, ListModeBuildsTheRowsInTheOrderTheElementsWereFound) {
  VARUS(p);
  int found = 0;
  EXPECT_EQ(VSTD(p, 2, 2, 3, 0, 1, found), 0);
  EXPECT_EQ(found, 10);
  ASSERT_EQ(c.FIT_ROW_COUNT, 2);
  EXPECT_EQ(p.FIT_CONSTRAINTS.row[1].variable_element, 13);
  EXPECT_EQ(p.FIT_CONSTRAINTS.row[2].variable_element, 10);
  EXPECT_EQ(table.coupling(11), 0);
  // The candidate list runs out at element 2: the last quadrupole, then the end of the search.
  EXPECT_EQ(VSTD(p, 2, 2, 3, 0, 1, found), 0);
  EXPECT_EQ(found, 4);
  EXPECT_EQ(VSTD(p, 1, 1, 3, 0, 1, found), 1);
}

TEST_F(QuadrupoleLine, FitSetSwitchCarriesCodesTargetsWeightsAndSettings) {
  FitConstraints& f = p.FIT_CONSTRAINTS;
  table.type(5) = 13;
  table.link(5) = 6;
  FSTD(p, 11, 4.0, 2.0);
  c.CALC_DIMENSION = 6;
  const auto set1 = codes();
  FITN(p, 2);
  EXPECT_EQ(c.ACTIVE_FIT_SET, 2);
  EXPECT_EQ(f.row[1].CODE_I, 0);
  EXPECT_EQ(f.row[1].OTHER_CODE_I, 1);
  EXPECT_EQ(table.link(5), 6) << "a block keeps its link";
  c.CALC_DIMENSION = 4;
  c.END_ELEMENT = 9;
  FITN(p, 1);
  EXPECT_EQ(codes(), set1);
  EXPECT_EQ(f.TARGET[1], 4.0);
  EXPECT_EQ(f.WEIGHT[1], 2.0);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_EQ(c.END_ELEMENT, 15);
  FITN(p, 2);
  EXPECT_EQ(c.CALC_DIMENSION, 4);
  EXPECT_EQ(c.END_ELEMENT, 9);
}

// --- the fit on a long line ---

// 124 FODO cells (QF 200 mm, drift 500, dipole 500 mm of 0.01 rad, drift 500, QD, drift, dipole,
// drift) and a last cell with quadrupoles of their own: 1000 elements behind the start. The QF and
// the QD of the cells form one family each; the two last quadrupoles are single variables.
struct FodoLine : OpticsLine {
  static constexpr int CELLS = 124;
  static constexpr double RHO = 50000.0, THETA = 0.01;  // dipole radius (mm) and angle (rad)
  std::array<int, 4> quads{};  // one QF and one QD of the cells, the last QF, the last QD

  FodoLine() {
    const double q = 0.0012;  // k = ±1.44 m⁻² in 1/mm
    for (int cell = 0; cell <= CELLS; ++cell) {
      const bool last = cell == CELLS;
      const int qf = quad(-q, 200.0);
      table.coupling(qf) = last ? 1 : 11;
      drift(500.0);
      dipole(THETA / DEGREE, RHO);
      drift(500.0);
      const int qd = quad(q, 200.0);
      table.coupling(qd) = last ? 1 : 21;
      drift(500.0);
      dipole(THETA / DEGREE, RHO);
      drift(500.0);
      if (cell == 0 || last) {
        quads[last ? 2 : 0] = qf;
        quads[last ? 3 : 1] = qd;
      }
    }
    c.CALC_DIMENSION = 4;
  }

  // The start ellipse β = beta (mm), α = 0 in both planes, without momentum spread.
  void start_ellipse(double ex, double ey, double beta) {
    b.horizontal_emittance = ex;
    b.vertical_emittance = ey;
    b.S(1, 7) = beta * ex / 1000.0;  // σ11 in mm²
    b.S(2, 7) = 0.0;                 // σ12 in mm·rad
    b.S(3, 7) = beta * ey / 1000.0;
    b.S(4, 7) = 0.0;
    b.S(5, 7) = b.S(6, 7) = b.S(7, 7) = 0.0;
    EKEL(p);
    EKEL_START(p);
  }
};

// The 2x2 matrices of one plane written out from the element table, applied to the start ellipse
// (σ11, σ12, σ22): the end ellipse of that plane, for a check independent of the engine.
std::array<double, 3> transported_ellipse(const ElementTable& t, int count, bool horizontal, std::array<double, 3> s) {
  for (int i = 2; i <= count; ++i) {
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0;
    const double L = t.param(i, 4);
    if (t.type(i) == 2) {
      m12 = L;
    } else if (t.type(i) == 3) {
      const double q = t.param(i, 5);
      const double K = (horizontal ? -1.0 : 1.0) * q * std::fabs(q);  // q < 0 focuses x
      const double w = std::sqrt(std::fabs(K));
      if (K > 0.0) {
        m11 = m22 = std::cos(w * L);
        m12 = std::sin(w * L) / w;
        m21 = -w * std::sin(w * L);
      } else {
        m11 = m22 = std::cosh(w * L);
        m12 = std::sinh(w * L) / w;
        m21 = w * std::sinh(w * L);
      }
    } else if (t.type(i) == 5) {
      const double rho = t.param(i, 5), theta = t.param(i, 4) * DEGREE;
      if (horizontal) {
        m11 = m22 = std::cos(theta);
        m12 = rho * std::sin(theta);
        m21 = -std::sin(theta) / rho;
      } else {
        m12 = rho * theta;
      }
    }
    const double s11 = m11 * m11 * s[0] + 2.0 * m11 * m12 * s[1] + m12 * m12 * s[2];
    const double s12 = m11 * m21 * s[0] + (m11 * m22 + m12 * m21) * s[1] + m12 * m22 * s[2];
    const double s22 = m21 * m21 * s[0] + 2.0 * m21 * m22 * s[1] + m22 * m22 * s[2];
    s = {s11, s12, s22};
  }
  return s;
}

TEST_F(FodoLine, FamiliesAndLastQuadrupolesReachTheEndEllipseFromTheDesignStrengths) {
  // Start β = 2 m, α = 0; target β = 3 m, α = 0 in both planes. The weights make chi the error
  // of β in m and of α: σ11 in mm² over ε in mm·mrad is β in m, σ12 in mm·mrad over ε is α.
  const double ex = 5.0, ey = 8.0;
  start_ellipse(ex, ey, 2000.0);
  FSTD(p, 11, 3.0 * ex, 1.0 / ex);
  FSTD(p, 12, 0.0, 1.0 / ex);
  FSTD(p, 33, 3.0 * ey, 1.0 / ey);
  FSTD(p, 34, 0.0, 1.0 / ey);
  VARUS(p);
  ASSERT_EQ(p.ELEMENT_TABLE.count, 1001);
  ASSERT_EQ(p.CALC_CONTROL.FIT_ROW_COUNT, 4);
  RECH_LIMIT(p, 1e-7);
  int steps = 0, status = -1;
  RECH(p, steps, status);
  ASSERT_EQ(status, FIT_CONVERGED) << "chi " << p.BEAM_STATE.fit_values[SEARCH_BEST_CHI] << " after " << steps;
  RECH_MESS(p, steps, status);
  EXPECT_THAT(output(), HasSubstr("  Konvergenz nach "));

  // Every member of a family moved with it.
  const ElementTable& t = table;
  for (int i = 2; i <= 8 * CELLS; i += 8) {
    EXPECT_EQ(t.param(i, 5), t.param(quads[0], 5)) << i;
    EXPECT_EQ(t.param(i + 4, 5), t.param(quads[1], 5)) << i;
  }
  // The end ellipse from the fitted strengths, transported by the test's own matrices.
  const auto x = transported_ellipse(t, t.count, true, {2.0 * ex, 0.0, ex * ex * 1e-6 / (2.0 * ex)});
  const auto y = transported_ellipse(t, t.count, false, {2.0 * ey, 0.0, ey * ey * 1e-6 / (2.0 * ey)});
  EXPECT_NEAR(x[0] / ex, 3.0, 1e-6);  // β in m
  EXPECT_NEAR(x[1] / ex * 1000.0, 0.0, 1e-6);
  EXPECT_NEAR(y[0] / ey, 3.0, 1e-6);
  EXPECT_NEAR(y[1] / ey * 1000.0, 0.0, 1e-6);
}

// Weights of 1 and 1000 (on β and on α at the end, either way round) make chi a narrow valley; the
// fit balances the residuals by their sensitivities and reaches the targets in as few steps as
// with equal weights (it gave up after 49 steps before, 12 with equal weights). The end ellipse
// of the fitted strengths, carried by the test's own matrices, has β = 3 m and α = 0.
TEST_F(FodoLine, WeightsOfOneAndAThousandReachTheTargetsLikeEqualWeights) {
  const double ex = 5.0, ey = 8.0;
  std::vector<double> design;
  for (int i = 1; i <= table.count; ++i) design.push_back(table.param(i, 5));
  for (const auto& [size, waist] : {std::pair{1000.0, 1.0}, std::pair{1.0, 1000.0}, std::pair{1.0, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "weights " << size << " on sigma11 and sigma33, " << waist << " on sigma12, sigma34");
    for (int i = 1; i <= table.count; ++i) table.param(i, 5) = design[static_cast<std::size_t>(i - 1)];
    for (int r = 1; r <= FIT_ROWS; ++r) {
      p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)].CODE_I = 0;
      p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)].CODE_J = 0;
    }
    start_ellipse(ex, ey, 2000.0);
    FSTD(p, 11, 3.0 * ex, size);
    FSTD(p, 12, 0.0, waist);
    FSTD(p, 33, 3.0 * ey, size);
    FSTD(p, 34, 0.0, waist);
    VARUS(p);
    RECH_LIMIT(p, 1e-3);
    int steps = 0, status = -1;
    RECH(p, steps, status);
    ASSERT_EQ(status, FIT_CONVERGED) << "chi " << p.BEAM_STATE.fit_values[SEARCH_BEST_CHI] << " after " << steps;
    EXPECT_LE(steps, 12);
    const ElementTable& t = table;
    const auto x = transported_ellipse(t, t.count, true, {2.0 * ex, 0.0, ex * ex * 1e-6 / (2.0 * ex)});
    const auto y = transported_ellipse(t, t.count, false, {2.0 * ey, 0.0, ey * ey * 1e-6 / (2.0 * ey)});
    EXPECT_NEAR(x[0] / ex, 3.0, 1e-3 / size);  // β in m
    EXPECT_NEAR(x[1], 0.0, 1e-3 / waist);      // σ12 in mm·rad
    EXPECT_NEAR(y[0] / ey, 3.0, 1e-3 / size);
    EXPECT_NEAR(y[1], 0.0, 1e-3 / waist);
  }
}

TEST(FitLimits, ThresholdGoesBackOneStepOnly) {
  TestProgram t;
  Program& p = t.p();
  RECH_LIMIT(p, 0.001);
  RECH_LIMIT(p, 0.1);
  RECH_LIMIT(p, 0.0);
  EXPECT_EQ(p.FIT_STATE.iteration.chi_threshold, 0.001);
  RECH_LIMIT(p, 0.0);
  EXPECT_EQ(p.FIT_STATE.iteration.chi_threshold, 0.001);
}

}  // namespace
}  // namespace tarvo::testing

// The fit commands through the dispatcher: the constraint entry loop of KSOL with its monitor rule,
// ISOL, FDWN, the standard constraints and variables, the fit run with its reset question, the fit
// sets and the quick quadrupole fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dispatcher_driver.h"
#include "model/preparation_pass.h"
#include "optics/fit_state.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// The example system "-2D-" of the library: two doublets, fit set 1 with four rows.
const std::string TWO_DOUBLETS = "SKIP\n'-2D-'\n";

TEST(ConstraintEntry, ItemsOfOneRowUntilAnEmptyAnswer) {
  DispatcherDriver d(TWO_DOUBLETS + "PROT,1,0,0\nKSOL,5,1,-1\n5,2,2\n5,3,0.5\n5,4,10\n*\n");
  d.run();
  const FitConstraints& f = d.p.FIT_CONSTRAINTS;
  EXPECT_EQ(f.row[5].CODE_I, -1);
  EXPECT_EQ(f.row[5].CODE_J, 2);
  EXPECT_EQ(f.TARGET[5], 0.5);
  EXPECT_EQ(f.WEIGHT[5], 10.0);
  // The row display after each entry; its second line is the evaluator's reset value.
  EXPECT_TRUE(d.shows_line("  -1,  2:      0.50000 /    10.000"));
  EXPECT_EQ(d.count("\n               0.00000\n"), 4);
  EXPECT_FALSE(d.p.CALC_CONTROL.FIT_RESULT);
}

TEST(ConstraintEntry, PresentValueAndRefusedNumbers) {
  DispatcherDriver d(TWO_DOUBLETS + "KSOL,1,20,0\n0,3,1\n7,3,1\n1,15,1\n1,-3,0\n*\n");
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Sollwert-#    0 außerhalb 1 bis 6"));
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Sollwert-#    7 außerhalb 1 bis 6"));
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Parameter-#    5 jenseits von 4"));
  // Items 20 and −3 set the target to the present value of the row's quantity (x² at the end).
  EXPECT_NEAR(d.p.FIT_CONSTRAINTS.TARGET[1], d.p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1), 1e-9);
}

TEST(ConstraintEntry, TargetsFromAMonitorOfThePlaneTheCodesAskFor) {
  DispatcherDriver d("KSOL,2,1,1\n2,2,1\n2,13,5\n2,13,500\n*\n");
  d.start(false);
  ElementTable& t = d.p.ELEMENT_TABLE;
  t.count = 8;
  for (int i = 2; i <= 8; ++i) {
    t.clear_element(i);
    t.type(i) = 2;
    t.param(i, 4) = 100.0;
  }
  t.type(6) = 30;  // element 5: vertical monitor
  t.type(7) = 29;  // element 6: horizontal monitor
  t.param(7, 6) = 3.0;
  d.p.CALC_CONTROL.END_ELEMENT = 8;
  VARUS(d.p);
  d.run();
  EXPECT_EQ(d.p.FIT_CONSTRAINTS.TARGET[2], 9.0);  // the square of the horizontal monitor's value 6
  // An element number beyond the line names no monitor.
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Parameter-#    3 jenseits von 4"));
}

TEST(ConstraintEntry, IncrementAndRotation) {
  DispatcherDriver d(TWO_DOUBLETS + "ISOL,7,0.5\n*\nISOL,2,0.25\nFDWN\nFDWN\nFDWN\nFDWN\nFDWN\nFDWN\n");
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: falscher Index  7"));
  EXPECT_EQ(d.p.FIT_CONSTRAINTS.TARGET[2], 2.25);  // six rotations bring the rows back
  EXPECT_EQ(d.p.FIT_CONSTRAINTS.row[2].CODE_I, 3);
  EXPECT_NE(d.written("prot", 2).find("+                     2        0.250000 (-->        2.250000)\n"), std::string::npos);
}

TEST(FitRun, ImagingWithTheLastDoubletAndItsUndo) {
  DispatcherDriver d(TWO_DOUBLETS + "FSTD,-12,0,100\nFSTD,-34,0,100\nVSTD,2,2\n*\nRECH\nITER\n");
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(d.count(" Iterationen  herzlichen Glückwunsch!\n"), 1);
  EXPECT_NEAR(d.p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(1, 2), 0.0, 1e-2);
  EXPECT_NEAR(d.p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(3, 4), 0.0, 1e-2);
  EXPECT_EQ(d.p.CALC_CONTROL.FIT_ROW_COUNT, 2);
  // ITER shows the history under its heading, six values to a line.
  EXPECT_TRUE(d.shows_line(" Quadratsummen der Sollwertabweichungen:"));
  EXPECT_NE(t.param(7, 5), static_cast<double>(0.0036f));  // QD2 and QF2 were fitted
  DispatcherDriver again(TWO_DOUBLETS + "FSTD,-12,0,100\nFSTD,-34,0,100\nVSTD,2,2\n*\nRECH\nRSET\n");
  again.run();
  EXPECT_EQ(again.p.ELEMENT_TABLE.param(7, 5), static_cast<double>(0.0036f));  // one undo takes the fit back
  EXPECT_EQ(again.p.ELEMENT_TABLE.param(9, 5), static_cast<double>(-0.0036f));
}

TEST(FitRun, AFitThatCannotMeetItsTargetsAsksWhetherToTakeItBack) {
  // A negative x² at the end cannot be reached: the fit stops without convergence.
  const std::string fit = TWO_DOUBLETS + "KSOL,1,3,-100\n*\nRECH\n";
  DispatcherDriver d(fit + "1\n");
  d.run();
  EXPECT_EQ(d.count(" reset ja oder nein? (1/0): "), 1);
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(3, 5), static_cast<double>(-0.0036f));
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(9, 5), static_cast<double>(-0.0036f));
  // The answer 0 (and an empty answer, the default) keeps what the fit left.
  DispatcherDriver kept(fit + "0\n");
  kept.run();
  EXPECT_NE(kept.p.ELEMENT_TABLE.param(3, 5), static_cast<double>(-0.0036f));
}

TEST(FitRun, TheResetQuestionIsAskedAgainUntilItIsAnsweredWithOneOrZero) {
  // A word, a number that is neither 1 nor 0, then the language's yes: the question comes three
  // times, the fit stays until the answer, which takes it back.
  const std::string fit = TWO_DOUBLETS + "KSOL,1,3,-100\n*\nRECH\n";
  DispatcherDriver d(fit + "vielleicht\n2\nja\n");
  d.run();
  EXPECT_EQ(d.count(" reset ja oder nein? (1/0): "), 3);
  EXPECT_EQ(d.count(" +++ Bitte 1 (ja) oder 0 (nein) antworten"), 2);
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(3, 5), static_cast<double>(-0.0036f));
  // In English "no" keeps the fit; the German words mean nothing there.
  DispatcherDriver e(fit + "nein\nno\n", "E");
  e.run();
  EXPECT_EQ(e.count(" reset - yes or no? (1/0): "), 2);
  EXPECT_EQ(e.count(" +++ please answer 1 (yes) or 0 (no)"), 1);
  EXPECT_NE(e.p.ELEMENT_TABLE.param(3, 5), static_cast<double>(-0.0036f));
  EXPECT_EQ(e.p.ARG_RECORD.YES_NO_COMMAND, 0);
}

TEST(FitRun, ThresholdsSetsAndTheHistoryBeforeAnyFit) {
  DispatcherDriver d("ITER\nFEIN\nGROB\nFEIN\nFIT1\n");
  d.start(false);
  d.p.CALC_CONTROL.FIT_RESULT = true;
  d.run();
  EXPECT_EQ(d.p.FIT_STATE.iteration.chi_threshold, 0.001);
  EXPECT_TRUE(d.shows_line(" Quadratsummen der Sollwertabweichungen:"));
  EXPECT_EQ(d.p.CALC_CONTROL.ACTIVE_FIT_SET, 1);
  EXPECT_FALSE(d.p.CALC_CONTROL.FIT_RESULT);
}

TEST(StandardVariables, AnEmptyAnswerClearsTheRestWithoutTheWarning) {
  DispatcherDriver d(TWO_DOUBLETS + "VSTD,1,1\n*\nAVAR\nVSTD,10000,0\n");
  d.run();
  // The first step made QF2 the variable; the empty answer cleared QD2, QD1 and QF1.
  EXPECT_EQ(d.count(" --- Warnung: alle Quadrupole sind verbraucht; Ende"), 1);  // only after typed numbers
  EXPECT_EQ(d.p.CALC_CONTROL.FIT_ROW_COUNT, 0);
}

TEST(StandardVariables, IncrementOfARowVariable) {
  DispatcherDriver d(TWO_DOUBLETS + "IVAR,0,1\nIVAR,7,1\nIVAR,4,0.001\n");
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: falscher Index  0"));
  EXPECT_TRUE(d.shows_line(" +++ Fehler: falscher Index  7"));
  // Row 4 varies QF2 (element 8); an increment of its strength is one undo step.
  EXPECT_NEAR(d.p.ELEMENT_TABLE.param(9, 5), -0.0036 + 0.001, 1e-7);
}

TEST(StandardVariables, AcceptanceAndTargetPointConstraints) {
  DispatcherDriver d("FAKZ\n");
  d.start(false);
  d.run();
  EXPECT_EQ(d.count(" +++ Fehler: es sind weder Akzeptanz noch Zielpunkt definiert"), 1);
  DispatcherDriver e("FAKZ\n");
  e.start(false);
  PlotRangeSet& r = e.p.PLOT_RANGE_SET;
  r.ACCEPTANCE_DEFINED = {true, false};  // one plane only counts as none
  r.TARGET_POINT_DEFINED = true;
  r.ACCEPTANCE_VALUES = {1, 2, 3, 4, 5, 6};
  e.run();
  const FitConstraints& f = e.p.FIT_CONSTRAINTS;
  // Rows hold the indices 1, 2, 4, 3, 5, 6 with the weights 1, 1, 1000, 1, 1000, 1000.
  const int index[] = {1, 2, 4, 3, 5, 6};
  const double weight[] = {1, 1, 1000, 1, 1000, 1000};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(f.row[k].CODE_I, 104) << k;
    EXPECT_EQ(f.row[k].CODE_J, index[k - 1]) << k;
    EXPECT_EQ(f.WEIGHT[k], weight[k - 1]) << k;
    EXPECT_EQ(f.TARGET[k], index[k - 1]) << k;
  }
}

TEST(StandardVariables, AcceptanceOfBothPlanesScaledByTheBeamsEmittance) {
  DispatcherDriver d("FAKZ\n");
  d.start(false);
  PlotRangeSet& r = d.p.PLOT_RANGE_SET;
  r.ACCEPTANCE_DEFINED = {true, true};
  r.ACCEPTANCE_VALUES = {4, 0.5, 2, 9, 0, 3};
  d.run();
  const Matrix6& s = d.p.TRANSFER_MATRICES.CURRENT_BEAM;
  const double ex = 1000.0 * std::sqrt(s(1, 1) * s(2, 2) - s(1, 2) * s(1, 2));
  const double ey = 1000.0 * std::sqrt(s(3, 3) * s(4, 4) - s(3, 4) * s(3, 4));
  EXPECT_NEAR(d.p.ELEMENT_RECORD2[0].scale, ex, 1e-9);
  EXPECT_NEAR(d.p.ELEMENT_RECORD2[0].third, ey, 1e-9);
  const FitConstraints& f = d.p.FIT_CONSTRAINTS;
  EXPECT_EQ(f.row[1].CODE_I, 1);
  EXPECT_EQ(f.row[1].CODE_J, 1);
  EXPECT_NEAR(f.TARGET[1], 4.0 / 2.0 * ex, 1e-9);
  EXPECT_NEAR(f.TARGET[2], 9.0 / 3.0 * ey, 1e-9);
  EXPECT_EQ(f.row[3].CODE_J, 2);
  EXPECT_NEAR(f.TARGET[3], 0.5 / 2.0 * ex, 1e-9);
}

TEST(QuickFit, SmallElementNumbersChangeNothingButMarkTheResults) {
  DispatcherDriver d(TWO_DOUBLETS + "QFIT,0,5,5\n");
  d.run();
  EXPECT_EQ(d.p.ELEMENT_TABLE.param(7, 5), static_cast<double>(0.0036f));
  EXPECT_EQ(d.count("Fit hat nicht ganz geklappt"), 0);
  EXPECT_TRUE(d.p.CALC_CONTROL.MATRICES_STALE);
  EXPECT_NE(d.written("prot", 2).find("+                     0       25.000000       25.000000  -  IRET=  0\n"),
            std::string::npos);
}

TEST(QuickFit, SizesAtTheEndKeepTheUsersFitDefinition) {
  DispatcherDriver d(TWO_DOUBLETS + "QFIT,8,2\n");
  d.run();
  const FitConstraints& f = d.p.FIT_CONSTRAINTS;
  EXPECT_EQ(f.row[1].CODE_I, 1);  // the rows of set 1 of "-2D-" are back
  EXPECT_EQ(d.p.CALC_CONTROL.FIT_ROW_COUNT, 4);
  EXPECT_NEAR(d.p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1), 4.0, 1e-2);
}

}  // namespace
}  // namespace tarvo

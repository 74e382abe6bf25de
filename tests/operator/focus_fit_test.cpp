// The focus fit on the simulated machine: the focus of the machine setting read, two quadrupoles
// made the fit variables, the constraint of the squared sizes at the focus detector, the result sent; the refusals of a failed read and of an
// incomplete pair; the gantry quadrupoles' set-mode dialog.
#include "operator/focus_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interp/language.h"
#include "model/element_queries.h"
#include "online/device_access.h"
#include "optics/calc_control.h"
#include "online/machine_fixture.h"
#include "operator/device_menu.h"
#include "operator/online_views.h"

namespace tarvo {
namespace {

using ::testing::HasSubstr;

struct FocusFit : testing::MachineFixture {
  int q1 = 0, q2 = 0, grid = 0;

  std::vector<std::string> ran;  // command texts the fit ran

  // The fit's "TEIL, '<label>'" as the command does it: the labelled element ends the calculation.
  FocusFit() {
    p.OPERATOR_STATE.TARVO_CALL = [this](Program& q, int, std::string_view text) {
      ran.emplace_back(text);
      const std::size_t a = text.find('\''), b = text.rfind('\'');
      q.CALC_CONTROL.END_ELEMENT = LABCON(q, text.substr(a + 1, b - a - 1), 1) + 1;
      VARUS(q);
      mark_for_recalculation(q.CALC_CONTROL);
      return 0;
    };
  }

  // A doublet 1 m after the start and the focus detector 2 m behind it, on the program's side and
  // on the simulator's; the machine setting has the focus `focus` in mm. The doublet starts near
  // the strong solution: with weak quadrupoles the two planes change alike and the fit has no
  // direction to go.
  void build(double focus, bool select = true) {
    drift(1000.0);
    q1 = add(3, 300.0, 0.0, 0, "B1QD21");
    drift(300.0);
    q2 = add(3, 300.0, 0.0, 0, "B1QD22");
    drift(2000.0);
    grid = add(29, 0.0, 0.0, 0, "T2DF1");
    const int partner = add(30);
    for (int m : {grid, partner}) table.param(m, 8) = 1.0;
    start_beam(1.0, 1.0, 3.0, 3.0);
    const Matrix6& S = p.TRANSFER_MATRICES.START_BEAM;
    std::ostringstream file;
    file.precision(17);
    file << "BEAM " << S(1, 1) << " " << S(2, 2) * 1e6 << " " << S(3, 3) << " " << S(4, 4) * 1e6 << " 0 0 0 0\n"
         << "DRIFT 1.0\nQUAD kL_B1QD21 0.3 1.2\nDRIFT 0.3\nQUAD kL_B1QD22 0.3 -1.6\nDRIFT 2.0\nGRID T2DF1\n"
         << "PARAM A0_PRESTRIP 12\nPARAM A0_POSTSTRIP 12\nPARAM Q_PRESTRIP 6\nPARAM Q_POSTSTRIP 6\n"
         << "PARAM BRHO_HEBT 1.2\nVACC 3 1070\nMEFI 200 5 1 0 100.0 " << focus << " 1e9 0\n";
    connect(file.str());
    double e = 0, f = 0, i = 0, g = 0;
    FSELECTVACC(p, 3);
    if (select) FSELECTMEFI(p, 3, 200, 5, 1, 0, e, f, i, g);
    VAZUVA(p, 2, table.count, 0, 1, 1);
  }
};

TEST_F(FocusFit, PairConstraintAndSendFollowTheMachinesFocus) {
  build(3.0);
  M_FOKUS_FIT(p);
  EXPECT_THAT(t.output(), HasSubstr(" Foki... (x,y):  6.00 6.00\n"));
  EXPECT_EQ(ran, (std::vector<std::string>{"TEIL, 'T2DF1'  "}));
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, grid);
  EXPECT_EQ(table.coupling(q1), 1);
  EXPECT_EQ(table.coupling(q2), 1);
  // The constraint rows: the squared beam sizes (1,1) and (3,3), both 9 mm².
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  EXPECT_EQ(f.row[1].CODE_I * 10 + f.row[1].CODE_J, 11);
  EXPECT_EQ(f.row[2].CODE_I * 10 + f.row[2].CODE_J, 33);
  EXPECT_EQ(f.TARGET[1], 9.0);
  EXPECT_EQ(f.TARGET[2], 9.0);
  // "Alle setzen" sends the fitted strengths: the simulated beam is the program's, 3 mm within 1 %.
  const auto [wx, wy] = widths_at(grid);
  M_SETVALUE(p);
  EXPECT_NEAR(machine_value("WidthX_T2DF1"), wx, 1e-6);
  EXPECT_NEAR(machine_value("WidthY_T2DF1"), wy, 1e-6);
  EXPECT_NEAR(wx, 3.0, 0.03);
  EXPECT_NEAR(wy, 3.0, 0.03);
}

// A focus the pair cannot make: a beam of finite emittance has a finite size everywhere (its
// squared width is the emittance times a positive beta), so a point focus in both planes is out of
// reach. The fit's own lines are shown and the quadrupoles get their strengths back.
TEST_F(FocusFit, AFocusOutOfReachShowsTheFitsLinesAndGivesTheStrengthsBack) {
  build(0.0);
  const double k1 = table.param(q1, 5), k2 = table.param(q2, 5);
  M_FOKUS_FIT(p);
  EXPECT_THAT(t.output(), HasSubstr(" Foki... (x,y):  0.00 0.00\n"));
  EXPECT_THAT(t.output(), ::testing::AnyOf(HasSubstr(" Divergenz nach"), HasSubstr(" Abbruch nach")));
  EXPECT_THAT(t.output(), HasSubstr(" --- Fit wurde zur"));
  EXPECT_EQ(table.param(q1, 5), k1);
  EXPECT_EQ(table.param(q2, 5), k2);
  EXPECT_EQ(table.coupling(q1), 1);  // the pair stays the fit's variables
}

TEST_F(FocusFit, AFailedReadOrAnIncompletePairFitsNothing) {
  build(3.0, false);  // no machine setting selected: the simulator refuses the read
  const double k1 = table.param(q1, 5);
  M_FOKUS_FIT(p);
  EXPECT_THAT(t.output(), HasSubstr("Fokus nicht gelesen (Status   5); kein Fit"));
  EXPECT_EQ(table.coupling(q1), 0);
  table.label(q2) = "B1QD2X";
  double e = 0, f = 0, i = 0, g = 0;
  FSELECTMEFI(p, 3, 200, 5, 1, 0, e, f, i, g);
  M_FOKUS_FIT(p);
  EXPECT_THAT(t.output(), HasSubstr("Quadrupol \"B1QD22\" fehlt zum Paar; kein Fit"));
  EXPECT_EQ(table.coupling(q1), 0);
  EXPECT_EQ(table.param(q1, 5), k1);
}

TEST_F(FocusFit, FixedFocusNeedsExactlyOneDetector) {
  build(3.0);
  table.label(grid) = "T1DG3G";
  M_FOKUS_FIT_N(p, 3);
  EXPECT_THAT(t.output(), HasSubstr(" Foki... (x,y):  7.90 7.90\n"));
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, grid);
  EXPECT_EQ(p.FIT_CONSTRAINTS.TARGET[1], 15.6025);
  // With both detectors in the line nothing is done.
  table.label(grid - 1) = "T2DG3G";
  const std::size_t before = t.output().size();
  M_FOKUS_FIT_N(p, 2);
  EXPECT_EQ(t.output().find("Foki", before), std::string::npos);
}

TEST_F(FocusFit, WithoutTheSessionsRunnerACommandTextIsRefused) {
  p.OPERATOR_STATE.TARVO_CALL = nullptr;
  M_PUMA(p);
  EXPECT_THAT(t.output(), HasSubstr("hier werden keine Befehle ausgeführt; \"WOLKE,1000,1234;PUMA,-1;"));
}

TEST_F(FocusFit, GantryModeDialogSetsTheChosenParameters) {
  // The dialog's answers: an unknown close shows it again; then mode 3 for G3QD41, mode 1 for G3QD42, OK.
  testing::TestProgram u("2\n1245 1244 1249\n\n1250\n");
  Program& q = u.p();
  select_language(q, 'D');
  G3QD4_MODE(q);
  EXPECT_EQ(q.INTERFACE_STATE.gantry[0].mode, 3);
  EXPECT_EQ(q.INTERFACE_STATE.gantry[1].mode, 1);
  EXPECT_THAT(u.output(), HasSubstr(" gesetzt wird: Scale_dkL_G3QD41\n gesetzt wird: kL_G3QD42\n"));
  G3QD4_MODE(q);  // the empty answer presses OK: the modes again
  EXPECT_THAT(u.output(), HasSubstr("\n gesetzt wird: Scale_dkL_G3QD41\n gesetzt wird: kL_G3QD42\n"));
  const std::size_t before = u.output().size();
  G3QD4_MODE(q);  // "Abbruch"
  EXPECT_EQ(u.output().find("gesetzt", before), std::string::npos);
  G3QD4_MODE(q);  // input ended: ends as "Abbruch"
  EXPECT_EQ(q.INTERFACE_STATE.gantry[0].mode, 3);
}

TEST(Acceptance, WithSpaceChargeOnlyTheLineAndTheEllipseSettings) {
  testing::TestProgram u;
  Program& q = u.p();
  select_language(q, 'D');
  q.BEAM_STATE.BEAM_CURRENT = 5.0;
  M_PAKZ(q);
  EXPECT_THAT(u.output(), HasSubstr(" +++ Fehler: Akzeptanz mit Raumladung ist Unsinn\n"));
  EXPECT_EQ(u.output().find("AUGIAS"), std::string::npos);
  EXPECT_EQ(q.CALC_CONTROL.CALCULATION_MODE, 0);  // ellipses
  EXPECT_TRUE(q.CALC_CONTROL.SPACE_CHARGE);
  EXPECT_EQ(q.PHASE_WINDOW.window_plane[1], 1);  // x/x'
  EXPECT_EQ(q.PHASE_WINDOW.window_plane[2], 2);  // y/y'
}

}  // namespace
}  // namespace tarvo

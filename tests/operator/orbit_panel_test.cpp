// The orbit-correction panel: its start on the device table, the text exchanges with a dialog
// (typed values, hidden and reference fields, the diagnosis texts), its buttons (lines, correction,
// undo, end), the function codes with their trace, and the dipole-steerer kick and its inverse.
#include "operator/orbit_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "operator/function_codes.h"
#include "platform/fio/internal_file.h"
#include "panel_line.h"

namespace tarvo {
namespace {

using Panel = testing::PanelLine;

TEST_F(Panel, StartResultsAndFunctionCodes) {
  EXPECT_EQ(MR_X(p, -1), 1);
  EXPECT_EQ(MR_X(p, 0), 2);  // empty table
  EXPECT_EQ(MR_X_KNOPF(p, 1), -1);
  std::string l(9, 'a'), v(8, 'b');
  EXPECT_EQ(MR_X_FELD(p, 21, l, v, 9, 6), 0);
  EXPECT_EQ(l, std::string(9, 'a'));
  // The start function code returns its own code even when the panel has nothing to show.
  EXPECT_EQ(JOR_FCODE(p, 0, 2, 0, 0), 2);
  EXPECT_EQ(p.OPERATOR_STATE.orbit.fcode.PANEL_RESULT, 2);
  for (int code : {0, 6}) EXPECT_EQ(JOR_FCODE(p, 0, code, 0, 0), 0);
  for (int code : {1, 4, 5}) EXPECT_EQ(JOR_FCODE(p, 0, code, 0, 0), code);
  // A table without a usable line (category above 8) leaves the panel idle.
  full_row(1);
  p.CENTERING_DATA.MBA_KIND[1] = 9;
  EXPECT_EQ(MR_X(p, 0), 2);
  EXPECT_EQ(MR_X_KNOPF(p, 4), -1);
  full_row(1);
  EXPECT_EQ(MR_X(p, 0), 0);
  for (int k : {0, 21, -2}) EXPECT_EQ(MR_X_KNOPF(p, k), 1) << k;
  EXPECT_EQ(MR_X_KNOPF(p, 14), 0);
}

TEST_F(Panel, LabelsValuesAndTypedValues) {
  full_row(1, {0.5, -0.3, 0.0, 0.2});
  table.param(hst1, 5) = -0.0012;  // shown with the polarity factor: +1.20 mrad
  run();
  ASSERT_EQ(MR_X(p, 0), 0);
  Exchange e = field(21);
  EXPECT_EQ(e.state, 1);
  EXPECT_EQ(e.label, "    HST1:");
  EXPECT_EQ(e.value, "  1.20  ");
  EXPECT_EQ(field(21, e.value, e.label).state, 0);  // nothing changed since
  EXPECT_EQ(field(31).value, "  0.50  ");
  EXPECT_EQ(field(34).value, " -0.30  ");
  EXPECT_EQ(field(29).label, "G1       ");
  EXPECT_EQ(field(30).label, "     Ist:");

  struct Typed {
    int jd;
    const char* typed;
    const char* back;  // the value text the dialog holds after the exchange and the next one
  };
  // A digit without a point is read as a whole number; an unreadable text is replaced by the panel's.
  for (const Typed& c : {Typed{31, "2", "  2.00  "}, Typed{32, "abc", "  0.00  "}, Typed{31, "2.0001", "  2.00  "}}) {
    field(c.jd, c.typed);
    EXPECT_EQ(field(c.jd, c.typed).value.substr(0, 6), std::string(c.back).substr(0, 6)) << c.typed;
  }
  EXPECT_EQ(table.param(g1, 5), 2.0);  // target: parameter 5 = sign × value
  // A typed kick (mrad) becomes the strength divided by the polarity factor, and the actual
  // positions follow from the new optics.
  e = field(21, "1.5");
  EXPECT_EQ(e.state, 1);
  EXPECT_DOUBLE_EQ(table.param(hst1, 5), -0.0015);
  EXPECT_NEAR(value(30), table.param(g1, 4), 1e-12);
  EXPECT_NEAR(std::abs(value(30)), 2.25, 1e-6);  // 1.5 m behind a kick of 1.5 mrad
  // The panel's own text comes back with characters 7 and 8 cleared.
  EXPECT_EQ(field(21, "1.5000xy").value, "  1.50  ");
  // A reference field takes no edit: the element keeps its strength and the reference kick of the
  // start comes back.
  const double kept = table.param(hst1, 5);
  EXPECT_EQ(field(22, "9.99").value, "  1.20  ");
  EXPECT_EQ(table.param(hst1, 5), kept);
}

TEST_F(Panel, MissingDevicesHideTheirPlaneAndDiagnosisShowsNumbers) {
  row(1, {"", "VST1", "HST2", "VST2"}, "G1", "G2");
  full_row(2);
  ASSERT_EQ(MR_X(p, 0), 0);
  // The whole horizontal part is hidden, the second horizontal steerer notwithstanding.
  for (int k : {9, 21, 22, 25, 26, 30, 31, 32, 37, 38, 39}) EXPECT_EQ(status(k), 3) << k;
  for (int k : {10, 23, 24, 27, 28, 33, 34, 35, 40, 41, 42}) EXPECT_EQ(status(k), 0) << k;
  const Exchange hidden = field(25, "1.0", "xxxxxxxxx");
  EXPECT_EQ(hidden.state, 3);
  EXPECT_EQ(hidden.label, std::string(9, ' '));
  EXPECT_EQ(hidden.value, std::string(8, ' '));
  EXPECT_EQ(table.param(hst2, 5), 0.0);
  EXPECT_EQ(status(7), 2);  // first usable line
  // "Korr.berechnen" leaves the horizontal steerers alone.
  table.param(g1, 7) = 1.0;
  MR_X_KNOPF(p, 4);
  EXPECT_EQ(table.param(hst2, 5), 0.0);
  MR_X_KNOPF(p, 12);
  EXPECT_EQ(field(21).label, "Feld #21 ");
  std::string l(16, ' '), v;
  EXPECT_EQ(MR_X_FELD(p, 3, l, v, 16, 0), 3);
  EXPECT_EQ(l, "Knopf # 3       ");
  MR_X_KNOPF(p, 12);
  EXPECT_EQ(MR_X_FELD(p, 3, l, v, 16, 0), 1);
  EXPECT_EQ(l, "G2              ");
}

TEST_F(Panel, LinesMoveAndKeepTheirTargets) {
  full_row(1, {0.5, 0.0, 0.0, 0.0});
  row(2, {"HST1", "VST1", "HST2", "VST2"}, "G1", "G2", {}, 9);  // not usable: passed over
  full_row(3, {1.0, 0.0, 0.0, 0.0});
  ASSERT_EQ(MR_X(p, 0), 0);
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 1);
  EXPECT_EQ(MR_X_KNOPF(p, 7), 0);  // first line: nothing
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 1);
  type(31, "0.7");
  EXPECT_EQ(MR_X_KNOPF(p, 8), 0);
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 3);
  EXPECT_EQ(p.CENTERING_DATA.MBA_TARGET[1][1], 0.7);  // stored before moving
  EXPECT_EQ(value(31), 1.0);
  EXPECT_EQ(status(8), 2);
  type(31, "1.25");
  EXPECT_EQ(MR_X_KNOPF(p, 13), -1);
  EXPECT_EQ(p.CENTERING_DATA.MBA_TARGET[3][1], 1.25);
  // A new start on the same accelerator returns to the selected line with the typed target.
  EXPECT_EQ(MR_X(p, 0), 0);
  EXPECT_EQ(value(31), 1.25);
  // With only one usable line both arrows are greyed.
  p.CENTERING_DATA.MBA_KIND[3] = 9;
  p.CENTERING_DATA.MBA_CURRENT = 0;
  EXPECT_EQ(MR_X(p, 0), 0);
  EXPECT_EQ(status(7), 2);
  EXPECT_EQ(status(8), 2);
}

TEST_F(Panel, CorrectionReachesTheTargetsAndUndoRestoresTheKicks) {
  full_row(1, {0.5, -0.3, 0.0, 0.2});
  ASSERT_EQ(MR_X(p, 0), 0);
  // The beam enters 1.5 mm off in both planes; the operator types the positions the grids show.
  b.start_trajectory = {1.5, 0.0, 1.5, 0.0, 0.0, 0.0};
  run();
  for (auto [jd, m] : {std::pair{30, g1}, std::pair{33, g1v}, std::pair{37, g2}, std::pair{40, g2v}})
    type(jd, fio::format_record("(F6.2)", {table.param(m, 4)}));
  b.start_trajectory = {};
  EXPECT_EQ(value(30), 1.5);
  EXPECT_EQ(MR_X_KNOPF(p, 4), 0);
  run();
  EXPECT_NEAR(table.param(g1, 4), 0.5, 0.01);
  EXPECT_NEAR(table.param(g1v, 4), -0.3, 0.01);
  EXPECT_NEAR(table.param(g2, 4), 0.0, 0.01);
  EXPECT_NEAR(table.param(g2v, 4), 0.2, 0.01);
  EXPECT_EQ(value(30), 0.5);  // the actual fields take the targets
  EXPECT_NE(table.param(hst1, 5), 0.0);
  EXPECT_NE(table.param(vst2, 5), 0.0);
  // Undo of the horizontal plane: the reference kicks (0) back, positions recomputed, the
  // vertical plane untouched.
  const double v2 = table.param(vst2, 5);
  EXPECT_EQ(MR_X_KNOPF(p, 9), 0);
  EXPECT_EQ(table.param(hst1, 5), 0.0);
  EXPECT_EQ(table.param(hst2, 5), 0.0);
  EXPECT_EQ(table.param(vst2, 5), v2);
  EXPECT_NEAR(value(30), table.param(g1, 4), 1e-12);
  EXPECT_NEAR(value(30), 1.5, 0.02);
}

TEST_F(Panel, DipoleKickAndItsExactInverse) {
  const int edge = add(4, 0.0, 10000.0);  // the element before the dipole holds the actual radius
  const int dipole = add(5, 10.0, 10050.0);
  const double alpha = 10.0 * b.degree_factor;
  ASSERT_TRUE(steerer_kick(p, dipole).has_value());
  EXPECT_NEAR(*steerer_kick(p, dipole), (10050.0 / 10000.0 - 1.0) * alpha, 1e-15);
  for (double k : {0.002, -0.0005, 0.0}) {
    ASSERT_TRUE(set_steerer_kick(p, dipole, k));
    EXPECT_NEAR(*steerer_kick(p, dipole), k, 1e-15) << k;
  }
  EXPECT_EQ(table.param(dipole, 5), 10050.0);
  table.param(edge, 5) = 0.0;
  EXPECT_FALSE(steerer_kick(p, dipole).has_value());
  EXPECT_FALSE(set_steerer_kick(p, g1, 0.001));
}

TEST_F(Panel, PositionDisplayRestoresTheEndElement) {
  full_row(1);
  ASSERT_EQ(MR_X(p, 0), 0);
  c.END_ELEMENT = g1;
  b.start_trajectory = {0.0, 0.001, 0.0, 0.0, 0.0, 0.0};
  POSNAZI(p);
  EXPECT_EQ(c.END_ELEMENT, g1);
  EXPECT_TRUE(c.RESULTS_STALE);
  EXPECT_NEAR(value(37), table.param(g2, 4), 1e-12);
  EXPECT_GT(value(37), value(30));
}

TEST_F(Panel, ExchangesAreTracedOnUnit99) {
  full_row(1);
  ASSERT_EQ(MR_X(p, 0), 0);
  std::string label(9, ' '), text(8, ' ');
  MR_Y(p, 0, 21, label, text, 0, 6);
  label = "         ";
  MR_Y(p, 0, 31, label, text, 9, 6);
  p.units.close(PANEL_TRACE_UNIT);
  EXPECT_EQ(t.dir.read("fort.99"), " mr_y       KID=   0 JD=  21\n"
                                   " mr_y       KID=   0 JD=  31 \"    Soll:\" \"  0.00 \"\n");
}

}  // namespace
}  // namespace tarvo

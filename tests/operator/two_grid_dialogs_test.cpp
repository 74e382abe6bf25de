// The two-grid dialogs on the terminal frame: what they show of the panel, typed values and button
// presses handed to it, the grid-choice list with its lines, the centring dialog of a slot with its
// traces, and on the device simulator the correction that brings an offset beam onto the targets.
#include "operator/two_grid_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "online/device_access.h"
#include "online/machine_fixture.h"
#include "operator/function_codes.h"
#include "panel_line.h"

namespace tarvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Dialogs : testing::PanelLine {
  void answer(const std::string& lines) {
    t.in.clear();
    t.in.str(lines);
  }
  std::string trace() {
    p.units.close(PANEL_TRACE_UNIT);
    return t.dir.read("fort.99");
  }
};

TEST_F(Dialogs, TwoGridDialogShowsThePanelAndEndsIt) {
  full_row(1, {0.5, -0.3, 0.0, 0.2});
  answer("1070=0.8 1057\n1043\n");
  ZWEIGELT(p);
  const std::string out = output();
  // The upper grid button reads grid 2, the lower one grid 1; labels and values from the panel.
  EXPECT_THAT(out, HasSubstr("   1046: G2              \n"));
  EXPECT_THAT(out, HasSubstr("   1050: G1              \n"));
  EXPECT_THAT(out, HasSubstr("   1074:     HST1:\n"));
  EXPECT_THAT(out, HasSubstr("   1071:  -0.30  \n"));
  EXPECT_THAT(out, HasSubstr("   1056: <diagnose> (disabled)\n"));
  // Typed values go to the panel with a button only; a grid name press exchanges nothing, so "Ende"
  // stores the panel's target, not the typed one.
  EXPECT_EQ(p.CENTERING_DATA.MBA_TARGET[1][1], 0.5);
  const std::string tr = trace();
  EXPECT_THAT(tr, HasSubstr(" zweigelt - Knopf        1057 gedr\xFC" "ckt\n zweigelt - Knopf        1043 gedr\xFC" "ckt\n"));
  EXPECT_THAT(tr, HasSubstr(" DlgSetChar 2.\"  0.50  \" (j=31)\n"));
  EXPECT_THAT(tr, HasSubstr(" DlgSetChar 1.\"    HST1:\" (j=21)\n"));
}

TEST_F(Dialogs, ATypedValueGoesToThePanelWithAButton) {
  full_row(1, {0.5, -0.3, 0.0, 0.2});
  answer("1070=0.8 1053\n1043\n");
  ZWEIGELT(p);
  EXPECT_EQ(p.CENTERING_DATA.MBA_TARGET[1][1], 0.8);
  EXPECT_EQ(table.param(g1, 5), 0.8);
}

TEST_F(Dialogs, GridChoiceOffersTheGridsAndTakesTheirLines) {
  row(1, {"HST1", "VST1", "HST2", "VST2"}, "G1", "G2", {}, 9);  // optics variation: not offered
  full_row(2, {0.1, 0.0, 0.0, 0.0});
  row(3, {"HST1", "VST1", "HST2", "VST2"}, "", "G2", {0.3, 0.0, 0.0, 0.0}, 5);
  p.CENTERING_DATA.MBA_DEVICE[3][MBA_V_GRID_1] = "G1V";
  table.label(g1v) = "G1V";
  answer("1056\n1015=1 1091\n9999\n1043\n");  // 9999 closes once: the dialog is listed again
  WAHLGELT(p);
  const TwoGridDialogState& s = p.OPERATOR_STATE.orbit.wahlgelt;
  ASSERT_EQ(s.wahl_count, 2);
  EXPECT_EQ(s.WAHL_LISTE[0].trimmed(), "G1");
  EXPECT_EQ(s.WAHL_LISTE[1].trimmed(), "G1V");  // category 5: the vertical grid's name
  // "OK" on the second entry selects its own line (3), not the second line of the table.
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 3);
  EXPECT_EQ(p.CALC_CONTROL.DIAGRAM_KIND, 3);  // "Plot +y/-y"
  const std::string out = output();
  EXPECT_THAT(out, HasSubstr("   1070:          (disabled)\n"));  // hidden until a grid is taken
  EXPECT_THAT(out, HasSubstr("   1070:   0.30  \n"));
  EXPECT_THAT(trace(), HasSubstr(" zweigelt - Knopf        1056 gedr\xFC" "ckt\n zweigelt - Knopf        1091"));
}

TEST_F(Dialogs, CentringDialogOfASlot) {
  full_row(1, {0.5, -0.3, 0.0, 0.2});
  p.CENTERING_DATA.MBA_ITEM_TEXT[1] = "Zeile 1: G1/G2";
  row(2, {"HST1", "VST1", "HST2", "VST2"}, "G1", "G2", {}, 9);
  TWEIGELT(p, 2);
  EXPECT_THAT(output(), HasSubstr("Zeile  2 der Ger"));
  EXPECT_THAT(output(), HasSubstr("ist keine Zeile mit zwei Gittern; nichts gemacht"));
  // Eight typed characters: the panel reads six and the box shows its own text afterwards.
  answer("1204=0.123456 1209\n9999\n1181\n1217\n");
  TWEIGELT(p, 1);
  const std::string out = output();
  EXPECT_THAT(out, HasSubstr(" ----- Geadelegen mit zwei Gittern ----- Zeile 1: G1/G2 -----\n"));
  EXPECT_THAT(out, HasSubstr("   1204:   0.12  \n"));
  EXPECT_THAT(out, HasSubstr("   1210: G2              \n"));
  EXPECT_THAT(out, HasSubstr("   1214: Undo hor.       \n"));
  EXPECT_DOUBLE_EQ(table.param(g1, 5), 0.1234);
  EXPECT_DOUBLE_EQ(p.CENTERING_DATA.MBA_TARGET[1][1], 0.1234);
  // A grid-name button writes its trace record only.
  EXPECT_THAT(trace(), HasSubstr("\n tweigelt - Knopf        1181 gedr\xFC" "ckt\n\n tweigelt - Knopf        1217 gedr\xFC" "ckt\n"));
}

// The simulated machine: the beam enters 1.5 mm off in both planes; "Steerer lesen", both grids
// read, "Korrekturen berechnen und setzen" put the simulated beam on the targets of both grids.
struct CentringOnMachine : testing::MachineFixture {};

TEST_F(CentringOnMachine, CorrectionBringsTheSimulatedGridsToTheirTargets) {
  p.SETTINGS_VARIABLES.steerer_polarity_h = -1.0;
  const int hst1 = add(21, 0.0, 0.0, 1, "HST1");
  add(22, 0.0, 0.0, 1, "VST1");
  drift(500.0);
  add(21, 0.0, 0.0, 1, "HST2");
  add(22, 0.0, 0.0, 1, "VST2");
  drift(400.0);
  add(3, 200.0, 0.0, 0, "Q1");
  drift(400.0);
  const int g1 = add(29, 0.0, 0.0, 0, "G1");
  const int g1v = add(30);
  // More than three elements between the grids: a grid reading takes its vertical partner from
  // up to three elements before it.
  drift(500.0);
  drift(500.0);
  drift(500.0);
  const int g2 = add(29, 0.0, 0.0, 0, "G2");
  const int g2v = add(30);
  for (int m : {g1, g1v, g2, g2v}) table.param(m, 8) = 1.0;
  start_beam(1.0, 1.0, 2.0, 2.0);
  std::ostringstream file;
  file << beam_line(1.5, 1.5) << "HSTEER ax_HST1 0\nVSTEER ay_VST1 0\nDRIFT 0.5\nHSTEER ax_HST2 0\nVSTEER ay_VST2 0\nDRIFT 0.4\n"
       << "QUAD kL_Q1 0.2 0.4\nDRIFT 0.4\nGRID G1\nDRIFT 1.5\nGRID G2\n"
       << "PARAM A0_PRESTRIP 12\nPARAM A0_POSTSTRIP 12\nPARAM Q_PRESTRIP 6\nPARAM Q_POSTSTRIP 6\nPARAM BRHO_HEBT 1.2\n";
  connect(file.str());
  VAZUVA(p, 2, table.count, 0, 1, 1);
  CenteringData& c = p.CENTERING_DATA;
  c.MBA_COUNT = 1;
  c.MBA_LINE[1] = 1;
  c.MBA_KIND[1] = 1;
  const char* names[9] = {"", "HST1", "VST1", "HST2", "VST2", "G1", "", "G2", ""};
  for (int k = 1; k <= 8; ++k) c.MBA_DEVICE[1][static_cast<std::size_t>(k)] = names[k];
  c.MBA_TARGET[1] = {0.0, 0.5, -0.3, 0.0, 0.2};
  t.in.str("1182\n1210\n1208\n1212\n1217\n");
  TWEIGELT(p, 1);
  // The grids answer −x̄ horizontally and ȳ vertically.
  EXPECT_NEAR(-machine_value("PosX_G1"), 0.5, 0.02);
  EXPECT_NEAR(machine_value("PosY_G1"), -0.3, 0.02);
  EXPECT_NEAR(-machine_value("PosX_G2"), 0.0, 0.02);
  EXPECT_NEAR(machine_value("PosY_G2"), 0.2, 0.02);
  EXPECT_NE(machine_value("ax_HST1"), 0.0);
  EXPECT_NE(table.param(hst1, 5), 0.0);
}

}  // namespace
}  // namespace tarvo

// Straightening by optics variation: the callback of the grid-list dialog (grid take, file names,
// steerer and quadrupole rows, focus list, refusals), the dialog of one device row, and on the
// device simulator the whole procedure with the beam off-centre in the varied quadrupole and
// optics 2 taken from another focus of the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "operator/online_correction.h"
#include "online/device_access.h"
#include "online/machine_fixture.h"
#include "operator/dialog_templates.h"
#include "operator/optics_variation_dialog.h"
#include "operator/straightening_dialog.h"
#include "support/working_folder.h"
#include "platform/fio/internal_file.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;


// Two horizontal and two vertical steerers, the varied quadrupole Q1 and the grid GRID1 (a
// horizontal monitor and its vertical partner), with device row 1 naming them.
struct OpticsVariation : MachineFixture {
  WorkingFolder here{t.dir.path};
  int sx1 = 0, sx2 = 0, sy1 = 0, sy2 = 0, q = 0, grid = 0, partner = 0;
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  TwoOpticsCorrection& two = p.CORRECTION_DATA.two_optics;

  void build_line(double k) {
    drift(500.0);
    sx1 = add(21, 0.0, 0.0, 1, "XST1");
    drift(500.0);
    sx2 = add(21, 0.0, 0.0, 1, "XST2");
    sy1 = add(22, 0.0, 0.0, 1, "YST1");
    drift(500.0);
    sy2 = add(22, 0.0, 0.0, 1, "YST2");
    drift(500.0);
    q = add(3, 300.0, k, 0, "Q1");
    drift(1500.0);
    grid = add(29, 0.0, 0.0, 0, "GRID1");
    partner = add(30);
    for (int m : {grid, partner}) table.param(m, 8) = 1.0;
    CenteringData& c = p.CENTERING_DATA;
    c.MBA_COUNT = 1;
    c.MBA_KIND[1] = 9;
    c.MBA_LINE[1] = 1;
    c.MBA_DEVICE[1][MBA_H_GRID_1] = "GRID1";
    c.MBA_DEVICE[1][MBA_H_STEERER_1] = "XST1";
    c.MBA_DEVICE[1][MBA_H_STEERER_2] = "XST2";
    c.MBA_DEVICE[1][MBA_V_STEERER_1] = "YST1";
    c.MBA_DEVICE[1][MBA_V_STEERER_2] = "YST2";
    c.MBA_QUAD[1][1] = "Q1";
    c.MBA_ITEM_TEXT[1] = "GRID1 - Q1";
    VARUS(p);
  }
  // The grid-list dialog as its opening leaves it, with GRID1 chosen.
  Dialog list_dialog() {
    Dialog d = *dialog_template(101);
    d.control(1015)->items = {"GRID1"};
    d.control(1015)->state = 0;
    d.control(1012)->state = 1;
    d.control(1013)->state = 1;
    for (int id : {3, 2, 4, 5}) d.control(id)->enabled = false;
    return d;
  }
  void answer(const std::string& lines) {
    t.in.str(lines);
    t.in.clear();
  }
  std::string text(const Dialog& d, int id) { return d.control(id)->text; }
  bool enabled(const Dialog& d, int id) { return d.control(id)->enabled; }
};

struct OpticsVariationOffline : OpticsVariation {
  OpticsVariationOffline() {
    p.SETTINGS_VARIABLES.xversion = 1;
    p.SETTINGS_VARIABLES.devicemode = 3;  // internal values: no device
    build_line(0.002);
  }
};

TEST_F(OpticsVariationOffline, TheGridTakeFillsTheRowsAndNamesTheOpticsFiles) {
  Dialog d = list_dialog();
  KNOPFI(p, d, 1091, 0);
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 1);
  EXPECT_EQ(text(d, 1021).substr(0, 4), "XST1");
  EXPECT_EQ(text(d, 1023).substr(0, 4), "YST1");
  EXPECT_EQ(text(d, 1036).substr(0, 2), "Q1");
  EXPECT_EQ(text(d, 1037), " ");  // fewer than four varied quadrupoles: the other rows stay blank
  EXPECT_FALSE(enabled(d, 1045));
  EXPECT_EQ(two.OPTIC_FILE[1], "Q1-GRID1-F1.mak");
  EXPECT_EQ(two.OPTIC_FILE[2], "Q1-GRID1-F2.mak");
  EXPECT_EQ(two.OPTIC_FILE[3], "GRID1-Optik.csv");
  EXPECT_TRUE(enabled(d, 3));  // the plain form: "Optik 1 auswerten" next
  EXPECT_THAT(t.output(), HasSubstr(" ----- Knopf \"ok\" -----\n Gitter: GRID1      11\n"));
}

TEST_F(OpticsVariationOffline, SteererAndQuadrupoleRowsStoreWhatIsTyped) {
  p.SETTINGS_VARIABLES.steerer_polarity_h = -1.0;
  Dialog d = list_dialog();
  KNOPFI(p, d, 1091, 0);
  KNOPFI(p, d, 3, 0);  // optics 1 evaluated, optics 2 (90 %) set
  EXPECT_EQ(g.GESETZT, 2);
  EXPECT_EQ(text(d, 1092), "Gesetzt: Optik 2");
  EXPECT_EQ(text(d, 1040), fio::format_record("(f8.4)", {-two.F1F2[1][1]}));
  d.control(1044)->text = "0.25";
  KNOPFI(p, d, 1048, 0);
  EXPECT_EQ(two.F1F2[1][2], -0.25);
  KNOPFI(p, d, 2, 0);  // corrected; the rows show the steerers
  for (int id : {1032, 1033, 1034, 1035}) d.control(id)->text = "0";
  d.control(1032)->text = "1.5";
  KNOPFI(p, d, 1028, 0);
  EXPECT_NEAR(two.F1F2[two.NQP + 1][2], -0.0015, 1e-18);
  KNOPFI(p, d, 1030, 0);  // read back: shown as stored × polarity × 1000
  EXPECT_EQ(text(d, 1032), "  1.5000");
  d.control(1033)->text = "x";
  const double kept = two.F1F2[two.NQP + 2][2];
  KNOPFI(p, d, 1028, 0);
  EXPECT_THAT(t.output(), HasSubstr("Feld \"x       \" ist keine Zahl; nichts gesetzt"));
  EXPECT_EQ(two.F1F2[two.NQP + 2][2], kept);
}

TEST_F(OpticsVariationOffline, WithoutALineOrFocusNothingIsSwitched) {
  Dialog d = list_dialog();
  d.control(1015)->items = {"NOGRID"};
  KNOPFI(p, d, 1091, 0);
  EXPECT_THAT(t.output(), HasSubstr("kein Gitter gewählt; nichts gemacht"));
  EXPECT_FALSE(enabled(d, 3));
  KNOPFI(p, d, 4, 0);
  EXPECT_EQ(g.GESETZT, 1);

  Dialog e = *dialog_template(136);
  e.control(1031)->items = {"--", "F1"};
  e.control(1031)->state = 0;
  e.control(3)->enabled = false;
  KNOPFI(p, e, 1031, 0);
  EXPECT_EQ(g.FOKUS_OPTIK2, 0);
  EXPECT_TRUE(enabled(e, 3));
  EXPECT_FALSE(enabled(e, 1031));
  EXPECT_THAT(t.output(), HasSubstr(" gewählt: \"--\" fo2=\"0\""));
}

// The machine: the beam enters 1.5 mm off the axis (and −1.5 mm vertically), so it passes the
// quadrupole off-centre and the grid reading changes with the quadrupole's strength.
struct OpticsVariationMachine : OpticsVariation {
  void build(const std::string& settings = "") {
    build_line(0.0);
    start_beam(1.0, 1.0, 2.0, 2.0);
    const Matrix6& S = p.TRANSFER_MATRICES.START_BEAM;
    std::ostringstream file;
    file.precision(17);
    file << "BEAM " << S(1, 1) << " " << S(2, 2) * 1e6 << " " << S(3, 3) << " " << S(4, 4) * 1e6 << " 1.5 0 -1.5 0\n"
         << "DRIFT 0.5\nHSTEER ax_XST1 0\nDRIFT 0.5\nHSTEER ax_XST2 0\nVSTEER ay_YST1 0\nDRIFT 0.5\nVSTEER ay_YST2 0\n"
         << "DRIFT 0.5\nQUAD kL_Q1 0.3 0.5\nDRIFT 1.5\nGRID GRID1\n"
         << "PARAM A0_PRESTRIP 12\nPARAM A0_POSTSTRIP 12\nPARAM Q_PRESTRIP 6\nPARAM Q_POSTSTRIP 6\n"
         << "PARAM BRHO_HEBT 1.2\n" << settings;
    connect(file.str());
    VAZUVA(p, 2, table.count, 0, 1, 1);
  }
  // The simulated grid's beam position under the quadrupole's integrated strength kl.
  std::pair<double, double> position_with(double kl) {
    const double set = machine_value("kL_Q1");
    FSETFLOATVALUE(p, "kL_Q1", kl, 0);
    FEXECUTECHANGES(p, 1);
    const std::pair<double, double> xy{-machine_value("PosX_GRID1"), machine_value("PosY_GRID1")};
    FSETFLOATVALUE(p, "kL_Q1", set, 0);
    FEXECUTECHANGES(p, 1);
    return xy;
  }
};

TEST_F(OpticsVariationMachine, TheBeamIsPutThroughTheQuadrupolesCentre) {
  build();
  const auto [x1, y1] = position_with(0.5);
  const auto [x2, y2] = position_with(0.45);
  ASSERT_GT(std::abs(x1 - x2), 0.1);  // off-centre: the two optics see the beam apart
  ASSERT_GT(std::abs(y1 - y2), 0.1);
  // Grid taken, optics 1 evaluated (optics 2 = 90 % set), optics 2 evaluated and corrected, "Ende".
  answer("1015=0\n1091\n3\n2\n1011\n");
  GERADELEGUNG(p);
  EXPECT_THAT(t.output(), HasSubstr(" ----- \"Optik 2 auswerten + korrigieren\" -----"));
  EXPECT_EQ(g.GESETZT, 1);
  EXPECT_NEAR(machine_value("kL_Q1"), 0.5, 1e-9);  // optics 1 stays set
  const auto [cx1, cy1] = position_with(0.5);
  const auto [cx2, cy2] = position_with(0.45);
  EXPECT_NEAR(cx1, cx2, 0.05);
  EXPECT_NEAR(cy1, cy2, 0.05);
  EXPECT_NEAR(cx1, 0.0, 0.05);  // at the row's targets
  EXPECT_NEAR(cy1, 0.0, 0.05);
}

TEST_F(OpticsVariationMachine, Optics2FromAnotherFocusAndBackToTheFocusOfOptics1) {
  build("VACC 3 1070\nMEFI 200 1 1 1 100.0 3.0 1e9 0\nMEFI 200 2 1 1 100.0 5.0 1e9 0\n");
  double e = 0, f = 0, i = 0, angle = 0;
  FSELECTVACC(p, 3);
  FSELECTMEFI(p, 3, 200, 1, 1, 1, e, f, i, angle);
  p.MEFI_SELECTION = {3, 200, 1, 1, 1};
  p.INTERFACE_STATE.selected_vacc = 3;
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "HHT1";  // the extended form
  // Grid taken, focus F2 chosen for optics 2, its quadrupoles read, "update", "Ende".
  answer("1015=0\n1091\n1031=2\n1050\n1025\n1011\n");
  GERADELEGUNG(p);
  const std::string out = t.output();
  for (const char* text : {" gewählt: \"F2\" fo2=\"2\"\n", " Für Optik 2: VACC=    3, MEFI=200 2  1 G=01\n",
                           " ----- Quadrupole aus F2 lesen   (        1050", " Für Optik 1: VACC=    3, EFI=200 1  1 G=01\n",
                           " ----- Knopf \"update\" -----\n"})
    EXPECT_THAT(out, HasSubstr(text)) << text;
  EXPECT_TRUE(std::filesystem::exists(t.dir.path / "Q1-GRID1-F2.mak"));  // optics 2 written
  int ei = 0, fi = 0, ii = 0, gi = 0;
  FGETMEFIVALUE(p, e, f, i, angle, ei, fi, ii, gi);
  EXPECT_EQ(fi, 1);  // the machine is back at the focus of optics 1
  EXPECT_EQ(g.FOKUS_OPTIK2, 0);
}

TEST_F(OpticsVariationOffline, TheRowDialogFollowsTheRowsKindAndLeavesAtOptics1) {
  CenteringData& c = p.CENTERING_DATA;
  c.MBA_KIND[1] = 10;
  table.param(sx1, 5) = 0.002;
  p.SETTINGS_VARIABLES.steerer_polarity_h = -1.0;
  answer("1180\n");
  GERADEQPVAR(p, 1);
  QpvarDialogState& s = p.OPERATOR_STATE.QPVAR_DIALOG_STATE;
  Dialog& d = *s.dialog;
  EXPECT_EQ(d.control(1161)->state, 1);
  EXPECT_TRUE(d.control(1161)->enabled);
  EXPECT_EQ(d.control(1165)->state, 0);
  EXPECT_FALSE(d.control(1165)->enabled);
  EXPECT_EQ(text(d, 1170), " -2.0000");  // the multipole steerer's kick with the row's sign
  EXPECT_THAT(t.output(), HasSubstr(" T\n"));  // a fresh start
  EXPECT_THAT(t.output(), HasSubstr(" Ende geradeqpvar\n"));

  // Again, unchanged: no fresh start, the same dialog. "Optik 1 auswerten", then "Ende": optics 1
  // is set back.
  const Dialog* first = s.dialog.get();
  answer("1137\n1180\n");
  GERADEQPVAR(p, 1);
  EXPECT_EQ(s.dialog.get(), first);
  EXPECT_THAT(t.output(), HasSubstr(" F\n"));
  EXPECT_EQ(s.optics_set, 1);
  EXPECT_EQ(text(d, 1153), "Gesetzt: Optik 1");
  EXPECT_NEAR(table.param(q, 5), 0.002, 1e-12);

  // Kind 11 takes the vertical grid's name; input that ends leaves the dialog as "Ende".
  c.MBA_KIND[1] = 11;
  c.MBA_DEVICE[1][MBA_V_GRID_1] = "GRID1";
  answer("");
  GERADEQPVAR(p, 1);
  EXPECT_EQ(d.control(1161)->state, 0);
  EXPECT_EQ(d.control(1165)->state, 1);
}

}  // namespace
}  // namespace tarvo::testing

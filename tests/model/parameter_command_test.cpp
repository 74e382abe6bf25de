/*
 * Checks KELE, which changes one parameter of one element, given by table index, parameter number,
 * value and an optional CommandItem holding a text or a number. Every refusal tested returns 1,
 * writes an error to the window and leaves the table and the undo journal untouched. KeleTest
 * counts the records of the open journal step and undoes that step through UNDO_CLOSE and
 * UNDO_BACK. Further cases cover multiplying by negative parameter numbers, derived values such as
 * pole-face radii, dipole geometry and split magnets, and the reader-driven kele_command.
 */
#include "model/parameter_command.h"

#include "interp/reader_driver.h"
#include "model/element_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "line_fixture.h"
#include "model/field_values.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct KeleTest : LineFixture {
  CommandItem text_item(std::string_view text, char type = 'C') {
    CommandItem item;
    item.text = text;
    item.type = type;
    return item;
  }
  int records() const {
    const UndoJournal& u = p.UNDO_JOURNAL;
    // Distance from JA to JE around the ring. For example, JA = UNDO_RING − 1 and JE = 2 give 3.
    // With no open set the count is 0.
    return u.SET_OPEN ? (u.JE - u.JA + UNDO_RING) % UNDO_RING : 0;
  }
  // Undoes the open step; returns whether there was one.
  bool undo() {
    // Ends the open set before UNDO_BACK(p, 0) reverts it. A positive result means something was
    // undone.
    UNDO_CLOSE(p);
    return UNDO_BACK(p, 0) > 0;
  }
};

TEST_F(KeleTest, ElementNumbersOutsideTheLineAreReportedOnlyFromTheCommandWindow) {
  // The line holds 501 elements. Messages count from the start element, so index 801 shows as 800
  // and the range as 1 to 500.
  for (int k = 0; k < 500; ++k) drift(1);
  EXPECT_EQ(KELE(p, 801, 5, 1.0), 1);
  EXPECT_NE(output().find(" +++ Fehler: Element-#  800 au"), std::string::npos);
  EXPECT_NE(output().find("1 bis  500"), std::string::npos);
  // Index 1, the start of the line, is refused as well.
  EXPECT_EQ(KELE(p, 1, 5, 1.0), 1);
  // No label was typed: the name stays blank (never the bytes of a number).
  EXPECT_NE(output().find(" +++ Fehler: Element          kommt in diesem System nicht vor"), std::string::npos);
  clear_output();
  p.READER_STATE.input_unit = 51;  // a macro file
  // Read from unit 51, the same refusal prints nothing and records nothing.
  EXPECT_EQ(KELE(p, 801, 5, 1.0), 1);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(records(), 0);
}

TEST_F(KeleTest, CodeWordsLabelsAndDeviceNames) {
  const int q = add(3, 100, 0.01, 0, "Q1");
  // Parameters 1, 3 and 2 set the coupling, subtype and type, with fractions cut off (12.9 becomes
  // 12, -2.5 becomes -2). Each change is one journal record.
  KELE(p, q, 1, 12.9);
  KELE(p, q, 3, -2.5);
  KELE(p, q, 2, 23);
  EXPECT_EQ(table.coupling(q), 12);
  EXPECT_EQ(table.subtype(q), -2);
  EXPECT_EQ(table.type(q), 23);
  EXPECT_EQ(records(), 3);
  const CommandItem name = text_item("NEWNAME");
  // Parameter 0 with a text item sets the label and parameter 10 sets ELEMENT_NOMEN. Because
  // neither is journaled, the undo below reverts type and coupling but keeps NEWNAME.
  KELE(p, q, 0, 0.0, &name);
  const CommandItem device = text_item("DEV01");
  KELE(p, q, 10, 0.0, &device);
  EXPECT_EQ(table.label(q).trimmed(), "NEWNAME");
  EXPECT_EQ(table.ELEMENT_NOMEN[q].trimmed(), "DEV01");
  EXPECT_EQ(records(), 3);  // labels and names are not recorded
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.type(q), 3);
  EXPECT_EQ(table.coupling(q), 0);
  EXPECT_EQ(table.label(q).trimmed(), "NEWNAME");
}

TEST_F(KeleTest, ParameterNumbersAndValuesOutsideTheRulesAreRefused) {
  const int q = add(3, 100, 0.01);
  // Parameter numbers -2, 1000 and -20 are refused. The message shows the magnitude.
  EXPECT_EQ(KELE(p, q, -2, 2.0), 1);
  EXPECT_NE(output().find(" +++ Fehler: Parameter-#    2 au"), std::string::npos);
  EXPECT_EQ(KELE(p, q, 1000, 2.0), 1);
  EXPECT_EQ(KELE(p, q, -20, 2.0), 1);
  EXPECT_NE(output().find(" 1000 au"), std::string::npos);
  // NaN, infinity, NO_VALUE and a coupling of 1e12 are refused, and so is any change on a
  // switched-off element (type -3).
  EXPECT_EQ(KELE(p, q, 5, std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(KELE(p, q, 4, std::numeric_limits<double>::infinity()), 1);
  EXPECT_EQ(KELE(p, q, 4, NO_VALUE), 1);
  EXPECT_EQ(KELE(p, q, 1, 1e12), 1);
  table.type(q) = -3;
  EXPECT_EQ(KELE(p, q, 5, 0.02), 1);
  EXPECT_NE(output().find("    1 ist eine unzul"), std::string::npos);
  table.type(q) = 3;
  EXPECT_EQ(table.param(q, 4), 100.0);
  EXPECT_EQ(table.param(q, 5), 0.01);
  EXPECT_EQ(table.coupling(q), 0);
  EXPECT_EQ(records(), 0);
}

TEST_F(KeleTest, NegativeNumbersMultiply) {
  const int q = add(3, 100, 0.01);
  const int g = add(37);
  table.param(g, 8) = 3.0;
  // Factors 2, 3 and 2 turn 100 into 200, 0.01 into 0.03 and 3 into 6.
  KELE(p, q, -4, 2.0);
  KELE(p, q, -5, 3.0);
  KELE(p, g, -8, 2.0);
  EXPECT_EQ(table.param(q, 4), 200.0);
  EXPECT_NEAR(table.param(q, 5), 0.03, 1e-15);
  EXPECT_EQ(table.param(g, 8), 6.0);
  // The field of a quadrupole is multiplied: the strength by the square root.
  VARUS(p);
  const double field = ELTES(p, q, p.ELEMENT_RECORD2[q].momentum);
  KELE(p, q, -8, 4.0);
  EXPECT_NEAR(ELTES(p, q, p.ELEMENT_RECORD2[q].momentum), 4 * field, 1e-9 * std::fabs(field));
  EXPECT_NEAR(table.param(q, 5), 0.06, 1e-12);
}

TEST_F(KeleTest, EntrancePoleFaceTakesSmallValuesAsExtraDeflection) {
  const int face = add(7, 0, 1000);
  const int dipole = add(5, 30, 1000);
  // Against the 30° dipole of radius 1000, 0.01 becomes the radius R = 1000 / (0.01 / 30° + 1), so
  // that (1000 / R − 1)·30° = 0.01. The value 1.5 is stored as given.
  KELE(p, face, 5, 0.01);
  EXPECT_NEAR(table.param(face, 5), 1000 / (0.01 / (30 * DEGREE) + 1), 1e-9);
  KELE(p, face, 5, 1.5);
  EXPECT_EQ(table.param(face, 5), 1.5);
  // −15 on an entrance pole face multiplies the extra deflection.
  KELE(p, face, 5, 0.01);
  // Doubling turns the extra deflection 0.01 into 0.02, which the lines below recover from the
  // stored radius.
  KELE(p, face, -15, 2.0);
  double dphi = 0;
  (void)dipole;
  const double R = table.param(face, 5);
  dphi = (1000 / R - 1) * 30 * DEGREE;
  EXPECT_NEAR(dphi, 0.02, 1e-12);
}

TEST_F(KeleTest, GeneratorOfABuncherOrMultipoleByLabelOrNumber) {
  for (int k = 0; k < 7; ++k) drift(1, k == 6 ? "GEN7" : "");
  const int multipole = add(21, 0, 0.1, 3);
  const CommandItem by_name = text_item("FG1");
  // A text item stores its text in second_text.
  KELE(p, multipole, 4, 0.0, &by_name);
  EXPECT_EQ(table.second_text(multipole).trimmed(), "FG1");
  CommandItem by_number;
  by_number.type = 'R';
  by_number.value = 7;
  // A number item ('R') names an element counted from the start. Element 7 is the drift labelled
  // GEN7: its label is copied, and 7 goes into parameter 4.
  KELE(p, multipole, 4, 7.0, &by_number);
  EXPECT_EQ(table.second_text(multipole).trimmed(), "GEN7");
  EXPECT_EQ(table.param(multipole, 4), 7.0);
  // A number that names no element of the line is refused.
  by_number.value = 5000;
  // 5000 is beyond the line, so it is refused and the text stays GEN7.
  EXPECT_EQ(KELE(p, multipole, 4, 5000.0, &by_number), 1);
  EXPECT_EQ(table.second_text(multipole).trimmed(), "GEN7");
  EXPECT_NE(output().find(" 5000 au"), std::string::npos);
}

TEST_F(KeleTest, IntegratedFieldIsSharedOverTheSplitMagnet) {
  const int a = add(23, 100, 0, 0, "SOL");
  drift(50, "D");
  const int b = add(23, 200, 0, 0, "SOL");
  const int c = add(-23, 300, 0, 0, "SOL");
  const int before = add(23, 100, 0, 0, "OTHER");
  VARUS(p);
  // Parts labelled SOL of lengths 100, 200 and 300 share the value 0.6, so field times length is
  // 600 for each of them (6, 3 and 2), including the switched-off part. That gives one record per
  // part, and OTHER is untouched.
  KELE(p, a, 9, 0.6);
  for (auto [element, field] : {std::pair{a, 6.0}, std::pair{b, 3.0}, std::pair{c, 2.0}})
    EXPECT_NEAR(ELTES(p, element, p.ELEMENT_RECORD2[a].momentum), field, 1e-9) << element;
  EXPECT_EQ(table.param(before, 5), 0.0);
  EXPECT_EQ(records(), 3);
}

TEST_F(KeleTest, ReferencesKeepTheirStrengthButTheReportIsWritten) {
  const int r = add(14, 0, 0, 0, "REF");
  p.CALC_CONTROL.INPUT_LISTING_SWITCH = true;
  // Type 14 refuses the change and records nothing. The listing still prints label, element number
  // (index less one), parameter and value.
  EXPECT_EQ(KELE(p, r, 5, 0.5), 1);
  EXPECT_EQ(table.param(r, 5), 0.0);
  EXPECT_EQ(records(), 0);
  EXPECT_NE(output().find(" REF         1    5    0.5000000000"), std::string::npos);
}

TEST_F(KeleTest, ChangeLineGoesToTheProtocolFileAndToTheWindowByTheirSwitches) {
  const int q = add(3, 100, 0.01, 0, "QD1");
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  o.status = fio::FileStatus::Replace;
  ASSERT_EQ(p.units.open(2, o), 0);
  p.RUN_FLAGS.protocol_switch = -1;
  // With protocol_switch -1 the line goes only to unit 2. With 0 plus INPUT_LISTING_SWITCH it goes
  // only to the window.
  KELE(p, q, 5, 0.02);
  EXPECT_EQ(output(), "");  // the protocol alone: nothing in the window
  p.RUN_FLAGS.protocol_switch = 0;
  p.CALC_CONTROL.INPUT_LISTING_SWITCH = true;
  KELE(p, q, 5, 0.03);
  p.units.close(2);
  EXPECT_EQ(t.dir.read("prot"), " QD1         1    5    0.0200000000\n");
  EXPECT_EQ(output(), " QD1         1    5    0.0300000000\n");
}

TEST_F(KeleTest, StripperChangeMakesTheNextConversionRunThePass) {
  const int q = add(3, 100, 0.01);
  const int s = add(33);
  // Parameter 6 of a stripper sets stripper_changed. The next field change through parameter 8
  // clears it, and ELTES then reports the new field of 1.
  KELE(p, s, 6, 12.0);
  EXPECT_TRUE(p.RUN_FLAGS.stripper_changed);
  KELE(p, q, 8, 1.0);
  EXPECT_FALSE(p.RUN_FLAGS.stripper_changed);
  EXPECT_NEAR(ELTES(p, q, p.ELEMENT_RECORD2[q].momentum), 1.0, 1e-12);
}

TEST_F(KeleTest, QuadrupoleLengthKeepsTheLineLength) {
  const int d1 = drift(500);
  const int q = add(3, 200, 0.01);
  const int d2 = drift(500);
  // The length 200 becomes 300, and each neighbouring drift gives up half the difference (500 to
  // 450). The strength scales to 0.01·√(200 / 300), and a single undo restores all four values.
  KELE(p, q, 14, 300);
  EXPECT_EQ(table.param(d1, 4), 450.0);
  EXPECT_EQ(table.param(d2, 4), 450.0);
  EXPECT_EQ(table.param(q, 4), 300.0);
  EXPECT_NEAR(table.param(q, 5), 0.01 * std::sqrt(2.0 / 3.0), 1e-15);
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.param(d1, 4), 500.0);
  EXPECT_EQ(table.param(d2, 4), 500.0);
  EXPECT_EQ(table.param(q, 4), 200.0);
  EXPECT_EQ(table.param(q, 5), 0.01);
  // Without an active drift on one side nothing changes and nothing is reported.
  table.type(d2) = -2;
  p.CALC_CONTROL.INPUT_LISTING_SWITCH = true;
  clear_output();
  KELE(p, q, 14, 300);
  EXPECT_EQ(table.param(q, 4), 200.0);
  EXPECT_EQ(output(), "");
}

TEST_F(KeleTest, DipoleAngleAtConstantChordAndRadiusAtConstantAngle) {
  const int d1 = drift(1000);
  const int f1 = add(7, 0, 1000);
  const int dipole = add(5, 30, 1000);
  const int f2 = add(7, 0, 1000);
  const int d2 = drift(1000);
  // A new angle of 20° at the same chord: 2ρ·sin 10° = 2·1000·sin 15° gives ρ ≈ 1490.48. Each
  // drift grows by about 5.137, the entrance face gets half the angle change (-5) and the exit
  // face takes ρ.
  KELE(p, dipole, 14, 20);
  const double rho = table.param(dipole, 5);
  EXPECT_NEAR(rho, 1490.48, 0.01);
  EXPECT_NEAR(2 * rho * std::sin(10 * DEGREE), 2 * 1000 * std::sin(15 * DEGREE), 1e-9);
  EXPECT_NEAR(table.param(d1, 4) - 1000, 5.137, 0.001);
  EXPECT_NEAR(table.param(d2, 4) - 1000, 5.137, 0.001);
  EXPECT_EQ(table.param(f1, 4), -5.0);
  EXPECT_EQ(table.param(f2, 5), rho);
  EXPECT_EQ(table.param(dipole, 4), 20.0);
  ASSERT_TRUE(undo());
  EXPECT_EQ(table.param(dipole, 5), 1000.0);
  EXPECT_EQ(table.param(f1, 4), 0.0);

  // A new radius of 1200 at the same 30° shortens each drift by 200·tan 15°. Only the entrance
  // face takes the new radius.
  KELE(p, dipole, 15, 1200);
  const double delta = 200 * std::tan(15 * DEGREE);
  EXPECT_NEAR(table.param(d1, 4), 1000 - delta, 1e-9);
  EXPECT_NEAR(table.param(d2, 4), 1000 - delta, 1e-9);
  EXPECT_NEAR(table.param(f1, 5), 1200.0, 1e-9);
  EXPECT_EQ(table.param(f2, 5), 1000.0);
  EXPECT_EQ(table.param(dipole, 5), 1200.0);
}

TEST_F(KeleTest, PartnerMonitorsPoleTipFieldsAndMultipliedGeometry) {
  const int h = add(29);
  const int v = add(30);
  // Parameter 16 on a horizontal monitor (29) lands in parameter 6 of the vertical partner (30)
  // that follows. With -16 the value is multiplied there (4·2 = 8).
  KELE(p, h, 16, 4.0);
  EXPECT_EQ(table.param(v, 6), 4.0);
  EXPECT_EQ(table.param(h, 6), 0.0);
  KELE(p, h, -16, 2.0);
  EXPECT_EQ(table.param(v, 6), 8.0);

  const int q = add(3, 100, 0.01);
  table.param(q, 6) = 50;
  table.param(q, 7) = 50;
  // A pole-tip field with apertures of 50 gives the field 0.5 / (0.001·50) = 10, where 0.001 is
  // taken as a float.
  KELE(p, q, 18, 0.5);
  EXPECT_NEAR(ELTES(p, q, p.ELEMENT_RECORD2[q].momentum), 0.5 / (static_cast<double>(0.001f) * 50), 1e-9);
  const int steerer = add(21, 0, 0.1, 1);
  table.param(steerer, 6) = 40;
  table.param(steerer, 7) = 40;
  // A multipole of subtype 1 refuses the pole-tip field.
  EXPECT_EQ(KELE(p, steerer, 18, 0.5), 1);
  EXPECT_EQ(table.param(steerer, 5), 0.1);

  const int d = drift(100);
  p.CALC_CONTROL.INPUT_LISTING_SWITCH = true;
  clear_output();
  // The drift length stays at 100, but the change line is still printed.
  KELE(p, d, -14, 2.0);
  EXPECT_EQ(table.param(d, 4), 100.0);
  EXPECT_NE(output().find("   -4    2.0000000000"), std::string::npos);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

// The command as the reader decodes it: the text of a label that names no element is shown.
TEST(KeleCommand, UnknownLabelIsNamedInTheMessage) {
  // A quoted label in place of an element number is looked up, and an unknown one is named in the
  // error. The second line relabels element 3, which is table index 4.
  testing::ReaderDriver reader("KELE,'NOSUCH',5,1\nKELE,3,0,'NEWLABEL'\n");
  Program& p = reader.p;
  p.ELEMENT_TABLE.count = 5;
  for (int i = 1; i <= 5; ++i) p.ELEMENT_TABLE.type(i) = 2;
  ASSERT_EQ(reader.next_command_with_arguments(), 1);
  EXPECT_EQ(kele_command(p, reader.value(1), reader.value(2), reader.value(3)), 1);
  EXPECT_NE(reader.output().find(" +++ Fehler: Element NOSUCH   kommt in diesem System nicht vor"), std::string::npos);
  ASSERT_EQ(reader.next_command_with_arguments(), 1);
  kele_command(p, reader.value(1), reader.value(2), reader.value(3));
  EXPECT_EQ(p.ELEMENT_TABLE.label(4).trimmed(), "NEWLABEL");
}

}  // namespace
}  // namespace tarvo

// The element information EL_INFO: the text of every element type (German in both dialog
// languages, but for the attribute help texts), the frame's lines, buttons, failure texts and the
// Multipole and Attribute stepping, and the further entries for picked points, the control-system
// selection, the beam state at a position and the phase-space header.
#include "listing/element_info.h"

#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/all_types_line.h"
#include "listing/listing_fixture.h"
#include "model/constants.h"
#include "platform/text/latin1.h"

namespace tarvo::testing {
namespace {

// The info window's text as "line|text" rows of its non-blank lines (UTF-8, trailing blanks cut).
std::string info_text(const Program& p) {
  // box.text holds line_count lines of line_length characters each, one after another, so line k
  // starts at k*line_length. The text is Latin-1, so it is converted to UTF-8 before it is
  // compared with the umlauts in the literals.
  const InfoBoxState& box = p.INFO_BOX_STATE;
  std::string rows;
  for (int k = 0; k < box.line_count; ++k) {
    std::string line = latin1_to_utf8(
        box.text.view().substr(static_cast<std::size_t>(k * box.line_length), static_cast<std::size_t>(box.line_length)));
    // On an all-blank line find_last_not_of returns npos, and npos+1 wraps to 0. The whole line is
    // erased and skipped, which is why the expected rows can have gaps.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) rows += std::to_string(k + 1) + "|" + line + "\n";
  }
  return rows;
}

// Digits for the states of buttons 1 to 6 in order, e.g. "110002". Index 0 of INFO_BUTTONS is not
// read.
std::string buttons(const Program& p) {
  std::string states;
  for (int k = 1; k <= 6; ++k) states += std::to_string(p.INFO_BUTTONS[k].state);
  return states;
}

// The all-types line with a particle of rigidity 1.5 T·m and a sextupole of smaller strength.
struct InfoProgram : AllTypesProgram {
  // Each element keeps momentum 1 and so rigidity 3.335641 T·m, while the reference gets 1.5.
  // Fields use the element's own value: a quadrupole with 0.001/mm over 300 mm gives 0.3/m, and
  // 0.3/m × 3.335641 = 1.000692 T. The final "B*rho" line shows 1.5.
  explicit InfoProgram(char language = 'D') : AllTypesProgram(language) {
    p.BEAM_STATE.reference_record[PR_RIGIDITY] = 1.5;
    // Element 18 (SX1) gets a strength of 1e-7 instead of the 1e-4 in the shared line. The
    // sextupole lines expected below follow from this value.
    p.ELEMENT_TABLE.param(18, 5) = 1e-7;
  }
  // Shows element i as a pick at path position `position` with length `length` leaves it.
  void pick(int i, int a = 1, double position = 1000.0, double length = 200.0) {
    // Builds the walk record as if the path walk had just reached i: index, element and label all
    // name i. A fresh WalkRecord first clears flags such as REC_REVERSED that an earlier call may
    // have set.
    WalkRecord& w = p.ELEMENT_WALK.WALK_RECORD;
    w = WalkRecord{};
    w.REC_POSITION = position;
    w.REC_LENGTH = length;
    w.REC_LABEL = p.ELEMENT_TABLE.label(i);
    w.REC_ELEMENT = i;
    w.REC_INDEX = i;
    w.REC_TYPE = p.ELEMENT_TABLE.type(i);
    EL_INFO(p, i, a, 1);
  }
};

// A first pick at position 1000 with length 200: "Abstand" runs from 0 to the centre, 1000 + 200/2
// = 1100. "Platz" runs from 0 to the element's start, which is 1000.
constexpr const char* DISTANCE = "8|Abstand   1100.0000 mm\n9|  Platz   1000.0000 mm\n";

// One expected display: the rows above the distance lines, and the six button states.
struct InfoCase {
  int index;
  std::string text;     // lines 1..7 and further lines beyond the distance lines
  const char* buttons;  // states of buttons 1..6
};

TEST(ElementInformation, EveryTypeAlongTheLineInBothLanguages) {
  const std::string rho = "|  B*rho:   1.500000 Tm\n";
  const std::vector<InfoCase> cases = {
      {2, "1|      1: LENS1\n2|    Typ: Dünne Linse\n3| Stärke:  0.0025000 1/mm\n4|Apertur: 30. * 20. mm*mm\n"
          "5|  B*rho:   3.335641 Tm\n", "000000"},
      {3, "1|      2:\n2|    Typ: Driftstrecke\n3|  Drift:   1234.50 mm\n4|  B*rho:   3.335641 Tm\n", "000000"},
      {4, "1|      3: Q1\n2|    Typ: D-Quadrupol\n3|  Länge:    300.00 mm\n4|Apertur: 30. * 20. mm*mm\n"
          "5|   B'*l:   1.000692 T ~\n6|B'l/Bro:   0.300000 1/m\n7" + rho, "110000"},
      {5, "1|      4:\n", "000000"},
      {6, "1|      5: D1\n2|    Typ: Dipol (rechts)\n3| Winkel:   45.000 Grad\n4|    B*l:   2.619806 Tm\n"
          "5| relAbw:   0.00000\n6| absAbw:     0.000 mrad\n7" + rho, "110002"},
      {8, "1|      7: M1\n", "000000"},
      {9, "1|      8:\n", "000000"},
      {10, "1|      9: X1\n2|    Typ: externe Matrix\n3|  Länge:    100.00 mm\n4|Apertur: 40. * 40. mm*mm\n"
           "5|   Matrix-Nr.  7\n", "000002"},
      {11, "1|     10: BLK\n2|    Typ: Blockdefinition\n", "000000"},
      {12, "1|     11: REF1             *\n2|    Typ: Referenz\n", "000000"},
      {14, "1|     13: BU1\n", "000000"},
      {15, "1|     14:\n", "000000"},
      {16, "1|     15: S1\n2|    Typ: hor.Schlitz\n3| linke Backe:  -12.5 mm\n4|rechte Backe:   12.5 mm\n"
           "5|       Länge:  100.0 mm\n6|      Winkel:    2.0 mrad\n7" + rho, "100000"},
      {17, "1|     16:\n2|    Typ: h.Justierfehler\n3|    dx:  1.50 mm\n4|   dxs:  1.00 mrad\n"
           "5|   wirkt bis El-#  57\n6" + rho, "000000"},
      {18, "1|     17: SX1\n2|    Typ: norm. Sextupol\n3|    dxs:   0.000100 mr/mm**2\n4|   B\"*l:  -0.667128 T/m\n"
           "5|B\"l/Bro:  -0.200000 /m**2\n6" + rho, "110000"},
      {21, "1|     20:\n", "000000"},
      {22, "1|     21: SQ\n2|    Typ: Skew-Quadrupol\n3|    dxs:   2.000000 mr/mm\n4|   B'*l:  -6.671282 T\n"
           "5|B'l/Bro:  -2.000000 /m\n6" + rho, "110000"},
      {23, "1|     22: MON1\n2|    Typ: x-     y-Profil\n3|Pos:    1.50   0.00 Rech.\n4|Pos:    1.25   0.00 Mess.\n"
           "5|2*x:    4.00   0.00 Mess.\n6|Faktor: 2.     3.\n7" + rho, "100000"},
      {25, "1|     24:\n", "000000"},
      {26, "1|     25: STR\n2|    Typ: Stripper\n3|  Masse: bleibt\n4| Ladung: 28.\n5|  del-E:   -0.2500 MeV/u\n6" + rho,
       "000000"},
      {27, "1|     26:\n2|    Typ: Straggling\n3| dx,dy':  0.500000 mrad\n4|   dp/p:  0.001000\n6" + rho, "000000"},
      {28, "1|     27: DEG\n2|    Typ: Degrader\n3|  dp/dx:      0.00012345 1/mm\n4| neue E:   11.4000 MeV/u\n"
           "5|dx',dy':  0.500000 mrad\n6|d(dp/p):  0.100000 %\n7" + rho, "000000"},
      {29, "1|     28: GR\n2|    Typ: Graphikteil\n", "000000"},
      {31, "1|     30: SOL\n2|    Typ: Solenoid\n3|  Länge:    500.000 mm\n4|Apertur: 30. * 30. mm*mm\n"
           "5|    B*l:   3.335641 Tm\n6" + rho, "110000"},
  };
  // Both dialog languages expect the same German text, so one list of cases serves both.
  for (const char language : {'D', 'E'}) {
    for (const InfoCase& c : cases) {
      // A new program for each case means every pick is a first pick, and the DISTANCE rows always
      // hold.
      InfoProgram a(language);
      a.pick(c.index);
      EXPECT_EQ(info_text(a.p), c.text + DISTANCE) << "table index " << c.index << " in " << language;
      EXPECT_EQ(buttons(a.p), c.buttons) << "table index " << c.index;
      // value1 holds the table index of the element shown, and line_count is 20 for every element
      // display.
      EXPECT_EQ(a.p.INFO_BOX_STATE.value1, c.index);
      EXPECT_EQ(a.p.INFO_BOX_STATE.line_count, 20);
    }
  }
}

// The kind follows the sign of parameter 5: 0.001 shows D and -0.001 shows F. Zero, with the
// coupling code also set to 0, shows 0 and zero fields.
TEST(ElementInformation, QuadrupoleKindFollowsTheShownStrength) {
  InfoProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  t.param(4, 5) = -0.001;
  a.pick(4);
  EXPECT_NE(info_text(a.p).find("2|    Typ: F-Quadrupol\n"), std::string::npos);
  t.param(4, 5) = 0.0;
  t.coupling(4) = 0;
  a.pick(4);
  EXPECT_NE(info_text(a.p).find("2|    Typ: 0-Quadrupol\n3|  Länge:    300.00 mm\n4|Apertur: 30. * 20. mm*mm\n"
                                "5|   B'*l:   0.000000 T\n6|B'l/Bro:   0.000000 1/m\n"),
            std::string::npos);
  // In a block called in reverse the kind turns, the field values stay.
  t.param(4, 5) = 0.001;
  // A record marked reversed turns a positive strength into F, while B'*l stays at its unreversed
  // 1.000692 T.
  WalkRecord& w = a.p.ELEMENT_WALK.WALK_RECORD;
  w.REC_REVERSED = true;
  w.REC_INDEX = w.REC_ELEMENT = 4;
  w.REC_LABEL = "Q1";
  EL_INFO(a.p, 4, 1, 1);
  EXPECT_NE(info_text(a.p).find("2|    Typ: F-Quadrupol\n3|  Länge:    300.00 mm\n4|Apertur: 30. * 20. mm*mm\n"
                                "5|   B'*l:   1.000692 T\n"),
            std::string::npos);
  // Before the first preparation pass the momentum is 0: the normalised value has none.
  a.p.ELEMENT_RECORD2[4].momentum = 0.0;
  a.pick(4);
  EXPECT_NE(info_text(a.p).find("6|B'l/Bro: ********** 1/m\n"), std::string::npos);
}

// Element 5 is the entrance pole face, radius 1000 mm; element 6 is the dipole.
TEST(ElementInformation, DipoleAgainstItsPoleFaceRadius) {
  InfoProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  // relAbw = (1010 - 1000)/1010 = 0.00990. absAbw = 45° (785.4 mrad) × 10/1000 = 7.854 mrad.
  t.param(6, 5) = 1010.0;  // 1 % larger than the pole face's radius of 1000 mm
  a.pick(6);
  const std::string text = info_text(a.p);
  EXPECT_NE(text.find("5| relAbw:   0.00990\n6| absAbw:     7.854 mrad\n"), std::string::npos) << text;
  // INFO_ELEMENT names the pole face (5), not the dipole shown.
  EXPECT_EQ(a.p.LISTING_STATE.info.INFO_ELEMENT, 5) << "a change of the pole face refreshes the dipole";

  // Type 6 with a negative radius reads "rauf"; with a positive one, further down, it reads
  // "runter".
  t.type(6) = 6;
  t.type(5) = 8;
  t.param(6, 5) = -1000.0;
  a.pick(6);
  EXPECT_NE(info_text(a.p).find("2|    Typ: Dipol (rauf)\n"), std::string::npos);

  // A pole face with radius 0: the deviation is 1 and its angle has no finite value.
  t.param(5, 5) = 0.0;
  t.param(6, 5) = 1000.0;
  a.pick(6);
  EXPECT_NE(info_text(a.p).find("5| relAbw:   1.00000\n6| absAbw: ********* mrad\n"), std::string::npos);

  // Shown at the same place again, the display has "Abstand 0" and no "Platz" line.
  t.param(6, 4) = 0.0;  // bending angle 0: switched off, the element's own rigidity, no buttons
  a.pick(6);
  EXPECT_EQ(info_text(a.p), "1|      5: D1\n2|    Typ: Dipol (runter)\n3|         (ausgeschaltet)\n"
                            "4|  B*rho:   3.335641 Tm\n8|Abstand      0.0000 mm\n");
  EXPECT_EQ(buttons(a.p), "000000");
}

// The length is the radius times the angle in radians: 2000 × 0.5236 = 1047.20 mm. The signs of
// radius and angle together pick the direction, and both values are shown without their sign. The
// direction takes row 8, so no "Abstand" row appears.
TEST(ElementInformation, BentMatrixDirectionsAndTheTransportMatrix) {
  const struct {
    double radius, angle;
    const char* direction;
  } cases[] = {{2000, 30, "Ablenkung nach rechts"}, {-2000, -30, "Ablenkung nach oben"},
               {2000, -30, "Ablenkung nach unten"}, {-2000, 30, "Ablenkung nach links"}};
  for (const auto& c : cases) {
    InfoProgram a;
    ElementTable& t = a.p.ELEMENT_TABLE;
    t.param(10, 5) = c.radius;
    t.param(10, 4) = c.angle;
    a.pick(10);
    EXPECT_EQ(info_text(a.p), std::string("1|      9: X1\n2|    Typ: externe Matrix\n3|  Länge:   1047.20 mm\n"
                                          "4|Apertur: 40. * 40. mm*mm\n5|   Matrix-Nr.  7\n6| Winkel:     30.00 Grad\n"
                                          "7| Radius:   2000.00 mm\n8|") +
                                  c.direction + "\n9|  Platz   1000.0000 mm\n");
  }
  InfoProgram a;
  // Type 32 shows as a transport matrix, and in mode 3 button 6 uses text 2.
  a.p.ELEMENT_TABLE.type(10) = 32;
  a.pick(10, 3);
  EXPECT_NE(info_text(a.p).find("2|    Typ: Transport-Matrix\n"), std::string::npos);
  EXPECT_EQ(a.p.INFO_BUTTONS[6].text_selector, 2) << "the button reads ->Tarvo in every mode";
}

// E = B·v: 0.1 T × 0.1c = 0.1 × 2.9979e7 m/s = 2.9979e6 V/m, which is 29.979246 kV/cm.
TEST(ElementInformation, WienFilterAndMonitorsByDiagram) {
  InfoProgram a;
  Program& p = a.p;
  ElementTable& t = p.ELEMENT_TABLE;
  p.BEAM_STATE.velocity = 10.0;
  t.type(31) = 24;
  // A strength that gives 0.1 T at a rigidity of 3.3356409519815204 T·m and 10 % of c.
  t.param(31, 5) = 0.1 / (10.0 * RIGIDITY_FACTOR * std::sqrt(1.0e4 - 100.0));
  a.pick(31);
  EXPECT_NE(info_text(p).find("2|    Typ: Wienfilter\n3|  Länge:    500.000 mm\n4|Apertur: 30. * 30. mm*mm\n"
                              "5|      B:   0.100000 T\n6|      E:  29.979246 kV/cm\n8|"),
            std::string::npos);

  // In diagram 2 monitor 23 shows one plane, with units in its labels, and records monitor 24 as
  // its partner.
  p.CALC_CONTROL.DIAGRAM_KIND = 2;
  t.label(23) = "MONX";
  a.pick(23);
  EXPECT_NE(info_text(p).find("2|    Typ: x-Strahlprofil\n3|Pos(mm):    1.50 (Rechn.)\n4|Pos(mm):    1.25 (Mess.)\n"
                              "5|2*x(mm):    4.00 (Mess.)\n7|  B*rho:"),
            std::string::npos);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.partner, 24) << "the partner is the monitor pair's other plane";

  // The vertical monitor of a pair in diagram 1: the horizontal values first, no factor line.
  p.CALC_CONTROL.DIAGRAM_KIND = 1;
  t.param(24, 4) = 2.5;
  a.pick(24);
  EXPECT_NE(info_text(p).find("2|    Typ: x-     y-Profil\n3|Pos:    1.50   2.50 Rech.\n4|Pos:    1.25   0.00 Mess.\n"
                              "5|2*x:    4.00   0.00 Mess.\n7|"),
            std::string::npos);
}

// B*l = 0.002 × 3.335641 = 0.006671 Tm, and normalised by the same rigidity it is 0.002.
TEST(ElementInformation, MultipoleOrdersSignsAndModes) {
  InfoProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  t.subtype(22) = 1;  // a vertical steerer
  a.pick(22);
  EXPECT_NE(info_text(a.p).find("2|    Typ: ver.Steerer\n3|    dys:   2.000000 mrad\n4|    B*l:   0.006671 Tm\n"
                                "5|B*l/Bro:   0.002000\n"),
            std::string::npos);
  // A negative subtype shows "Skew". The octupole's normalised value does not fit its field and is
  // shown as asterisks.
  t.subtype(22) = -14;  // an octupole: the general form for the field
  t.param(22, 5) = 1e-7;
  a.pick(22);
  EXPECT_NE(info_text(a.p).find("2|    Typ: Skew-Oktupol\n3|    dxs:   0.000100 mr/mm**3\n4|  B\"'*l: -0.20E+04 T/m**2\n"
                                "5|B\"'l/Bro: ********** /m**3\n"),
            std::string::npos);
  // On the floor plan a steerer names its kind; the other orders write nothing of their own.
  t.subtype(22) = 1;
  a.pick(22, 3);
  EXPECT_NE(info_text(a.p).find("2|    Typ: ver.Steerer\n3|     x="), std::string::npos);
  t.subtype(22) = 2;
  a.pick(22, 3);
  EXPECT_NE(info_text(a.p).find("1|     21: SQ\n3|     x="), std::string::npos);
  EXPECT_EQ(buttons(a.p), "000000");
}

// A slit of length 0 has no angle row.
TEST(ElementInformation, SlitsMisalignmentsAndStrippers) {
  InfoProgram a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  t.param(16, 4) = 0.0;
  a.pick(16);
  EXPECT_EQ(info_text(a.p).find("6|"), std::string::npos) << "no angle line without a length";
  // Type 20 is the vertical misalignment; 123.4 does not fit its five-character field.
  t.param(17, 4) = 123.4;
  t.type(17) = 20;
  a.pick(17);
  EXPECT_NE(info_text(a.p).find("2|    Typ: v.Justierfehler\n3|    dy: ***** mm\n4|   dys:  1.00 mrad\n"),
            std::string::npos);
  // Parameter 5 chooses the energy row: 0 shows "bleibt", a negative value shows del-E, a positive
  // one shows neue E. Parameter 6 is the mass, with 0 shown as "bleibt", and parameter 7 is the
  // charge.
  t.param(26, 5) = 0.0;
  t.param(26, 7) = 0.0;
  a.pick(26);
  EXPECT_NE(info_text(a.p).find("3|  Masse: bleibt\n4| Ladung: bleibt\n5|Energie: bleibt\n"), std::string::npos);
  t.param(26, 5) = 11.4;
  t.param(26, 6) = 238.05;
  a.pick(26);
  EXPECT_NE(info_text(a.p).find("3|  Masse: 238.05000\n4| Ladung: bleibt\n5| neue E:   11.4000 MeV/u\n"),
            std::string::npos);
}

// An attribute list: element 30 heads a list (label "ALIST", group 1), element 31 continues it
// (group 8, no label); element 4 carries the list through its second name and set 2.
struct AttributeList : InfoProgram {
  // Element 4 reaches the list only through its device name and set 2. Element 30 takes no handle
  // here, so the list rows below show set 2's values through the home element.
  explicit AttributeList(char language = 'D') : InfoProgram(language) {
    ElementTable& t = p.ELEMENT_TABLE;
    t.label(30) = "ALIST";
    t.subtype(30) = 1;
    t.clear_element(31);
    t.type(31) = 38;
    t.subtype(31) = 8;
    t.ELEMENT_NOMEN[4] = "ALIST";
    p.ELEMENT_AUX.ATTRIBUTE_HANDLE[4] = 2;
    AttributeSet& set = p.ATTRIBUTE_SETS.set(2);
    // Set positions from 1: 1..4 give group 1 (lv, lcore, ln, leff), 5..9 group 2, 10..14 group 3,
    // 34..38 group 8, and 43..45 group 10 (A, Z, d).
    const float values[] = {10, 200, 10, 0, 50, 50, 25, 25, 1, 60, 60, 30, 30, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, -1.5f, 1.25f, 2, 16, 1, 0, 0.35f, 4, 0.5f, 2500, 12.5f, 45, -7.25f, 2500, 0.5f,
                            0.25f, 1, 0.1f, 12, 6, 100};
    for (int k = 1; k <= ATTRIBUTE_VALUES; ++k) set[k] = values[k - 1];
  }
};

// The fifth button digit is 2 only in the list cases. Each press of the attribute button (element
// 0, last argument 3) steps one element along the list, and the third press returns to element 4.
TEST(ElementInformation, AttributeGroupsWithTheirHelpTextsInTheDialogLanguage) {
  AttributeList a;
  a.pick(4);
  EXPECT_EQ(buttons(a.p), "110020") << "the element has attributes";
  EL_INFO(a.p, 0, 1, 3);
  EXPECT_EQ(info_text(a.p),
            "1|     29: ALIST\n2|    Typ: Attributliste - 1\n"
            "4|lv=   10.00 mm lcore=  200.00 mm\n5|ln=   10.00 mm  leff=    0.00 mm\n"
            "7|Gruppe 1: Längen. lv = Länge der\n8|vorderen Kappe, lcore =\n9|geometrische Länge des Kerns, ln\n"
            "10|= Länge der hinteren Kappe, leff\n11|= effektive Länge. Ein leff\n12|größer 0 ersetzt die Länge des\n"
            "13|Elements; die Driftstrecken\n14|davor und dahinter werden\n15|korrigiert.\n");
  EXPECT_EQ(a.p.ATTRIBUTE_SETS.current_number, 2) << "the home element's set stays current";
  // On the list element only the attribute button stays active.
  EXPECT_EQ(buttons(a.p), "000020");

  EL_INFO(a.p, 0, 1, 3);  // the unlabelled continuation: group 8 runs into line 6
  const std::string group8 = info_text(a.p);
  EXPECT_NE(group8.find("2|    Typ: Attributliste - 8\n4|r1=  2500.000 mm eps1= 12.5000 o\n"
                        "5|phi=  45.0000 o  eps2= -7.2500 o\n6|r2=  2500.000 mm\n7|Gruppe 8:"),
            std::string::npos)
      << group8;
  EL_INFO(a.p, 0, 1, 3);  // back home
  EXPECT_NE(info_text(a.p).find("2|    Typ: D-Quadrupol\n"), std::string::npos);
  // Back at element 4 the attribute button shows text 1 again.
  EXPECT_EQ(a.p.INFO_BUTTONS[5].text_selector, 1);

  // In English only the group help text changes; the element rows stay German.
  AttributeList english('E');
  english.pick(4);
  EL_INFO(english.p, 0, 1, 3);
  EXPECT_NE(info_text(english.p).find("7|Group 1: lengths. lv = length of\n8|the front cap, lcore = geometric\n"),
            std::string::npos);
}

// Giving element 30 handle 2 lets it read set 2 itself, and its subtype chooses the group shown.
TEST(ElementInformation, AttributeRecordsOfCrossSectionAndDegraderGroups) {
  AttributeList a;
  ElementTable& t = a.p.ELEMENT_TABLE;
  a.p.ELEMENT_AUX.ATTRIBUTE_HANDLE[30] = 2;
  t.subtype(30) = 2;
  a.pick(30);
  EXPECT_NE(info_text(a.p).find("4|xal0=  50.00 mm xar0=  50.00 mm\n5|yao0=  25.00 mm yau0=  25.00 M=1\n7|Gruppe 2:"),
            std::string::npos);
  t.subtype(30) = 3;
  a.pick(30);
  // M is rounded: value 14 = 0.5 shows as M=1.
  EXPECT_NE(info_text(a.p).find("5|yao1=  30.00 mm yau1=  30.00 M=1\n"), std::string::npos) << "0.5 rounds to 1";
  t.subtype(30) = 10;  // the thickness of 100 mg/cm**2 fits its field
  a.pick(30);
  EXPECT_NE(info_text(a.p).find("4|A= 12.000 Z=  6 d=100.0 mg/cm**2\n7|Gruppe 10:"), std::string::npos);
  t.subtype(30) = 11;
  a.pick(30);
  // Group 11 has neither a value row nor a help text, only the two header rows.
  EXPECT_EQ(info_text(a.p), "1|     29: ALIST\n2|    Typ: Attributliste -11\n")
      << "no record and no help text; line 8 blank";
}

// Numbers below 0 or above the 31 table entries show a three-row error frame. The number is shown
// without its sign.
TEST(ElementInformation, FrameTextsForBadNumbersSwitchedOffElementsAndRepeatedDisplays) {
  InfoProgram a;
  Program& p = a.p;
  EL_INFO(p, -1, 1, 1);
  EXPECT_EQ(info_text(p), "1| +++ Fehler: Element-Nr.\n2|             out of area\n3| (nr=     1)\n");
  EXPECT_EQ(p.INFO_BOX_STATE.line_count, 3);
  EL_INFO(p, 32, 2, 1);
  EXPECT_EQ(info_text(p), "1| +++ Fehler: Element-Nr.\n2|             out of area\n3| (nr=    32)\n");

  // A negative type shows one 10-character row, and INFO_ELEMENT still records the element.
  p.ELEMENT_TABLE.type(3) = -2;
  a.pick(3);
  EXPECT_EQ(info_text(p), "1| Nr.lt.0!\n");
  EXPECT_EQ(p.INFO_BOX_STATE.line_length, 10);
  EXPECT_EQ(p.LISTING_STATE.info.INFO_ELEMENT, 3);

  // Distances are measured from the element shown before. The same element at the same place gives
  // Abstand 0 and no Platz row.
  a.pick(4, 1, 500.0, 300.0);
  a.pick(4, 1, 500.0, 300.0);
  const std::string again = info_text(p);
  EXPECT_NE(again.find("8|Abstand      0.0000 mm\n"), std::string::npos);
  EXPECT_EQ(again.find("9|"), std::string::npos) << "the same element again: no free space line";
  // Abstand = 900 - (500 + 300/2) = 250 to the previous centre, and Platz = 900 - (500 + 300) =
  // 100 to the previous end.
  a.pick(2, 1, 900.0, 0.0);
  EXPECT_NE(info_text(p).find("8|Abstand    250.0000 mm\n9|  Platz    100.0000 mm\n"), std::string::npos);

  // The undo journal's refresh shows the element last displayed.
  EL_INFO(p, 0, 1, 1);
  EXPECT_EQ(p.INFO_BOX_STATE.value1, 2);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.element, 2);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.text.view().substr(0, 14), "      1: LENS1");
  EXPECT_EQ(p.INFO_BOX_STATE.name.view(), "LENS1           ");
}

// Type 39 has a name but no value rows. Type 45 has no name, so its number is printed; shown at
// the same place again, it has no Platz row.
TEST(ElementInformation, TypesWithoutInformationNameTheElementShown) {
  InfoProgram a;
  a.p.ELEMENT_TABLE.type(3) = 39;
  a.pick(3);
  EXPECT_EQ(info_text(a.p), "1|      2:\n2|    Typ: Funktionsgenerator\n" + std::string(DISTANCE));
  a.p.ELEMENT_TABLE.type(3) = 45;
  a.pick(3);
  EXPECT_EQ(info_text(a.p), "1|      2:\n2|    Typ:  45\n8|Abstand      0.0000 mm\n");
  EXPECT_EQ(a.p.INFO_BOX_STATE.value1, 3) << "the window shows the element that INFO_ELEMENT names";
}

// Components 21..22 set the fourth button to 2. Each press (element -4, last argument 2) shows the
// next component, and after the last one it returns to 4.
TEST(ElementInformation, MultipoleButtonStepsThroughTheRangeAndReturnsHome) {
  InfoProgram a;
  Program& p = a.p;
  p.ELEMENT_RECORD2[4].component_first = 21;
  p.ELEMENT_RECORD2[4].component_last = 22;
  a.pick(4);
  EXPECT_EQ(buttons(p), "110200");
  std::vector<int> shown;
  for (int press = 0; press < 3; ++press) {
    EL_INFO(p, -4, 1, 2);
    shown.push_back(p.INFO_BOX_STATE.value1);
  }
  EXPECT_EQ(shown, (std::vector<int>{21, 22, 4}));
  EXPECT_EQ(p.INFO_BUTTONS[4].text_selector, 1) << "home again: the button reads Multipole";

  // A range that is empty leaves the step at home.
  p.ELEMENT_RECORD2[4].component_first = 0;
  EL_INFO(p, -4, 1, 2);
  EXPECT_EQ(p.INFO_BOX_STATE.value1, 4);
}

// A device name that labels no list element leaves the attribute press at element 4.
TEST(ElementInformation, AttributeButtonWithoutAListStaysAtHome) {
  InfoProgram a;
  a.p.ELEMENT_TABLE.ELEMENT_NOMEN[4] = "NOLIST";
  a.pick(4);
  EL_INFO(a.p, 0, 1, 3);
  EXPECT_EQ(a.p.INFO_BOX_STATE.value1, 4);
}

// Q1's centre lies at 0 (thin lens) + 1234.5 (drift) + 300/2 = 1384.5 mm. Mode 2 also makes Q1 the
// reference for later distances.
TEST(ElementInformation, FloorPlanMeasuresFromTheReferenceThatModeTwoSets) {
  InfoProgram a;
  a.pick(4, 2);
  std::string text = info_text(a.p);
  // The floor position (Z first) of Q1's centre, measured from the floor origin, the first reference.
  EXPECT_NE(text.find("2|    Typ: D-Quadrupol\n3|     x=     1384.5000 mm\n4|     y=        0.0000 mm\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("9|Abstand     1384.5000 mm\n10|    von\n"), std::string::npos) << text;
  a.pick(6, 3);
  EXPECT_NE(info_text(a.p).find("10|    von  Q1\n"), std::string::npos) << "mode 2 made Q1 the reference";
}

TEST(ElementInformation, ElementReachedThroughAReferenceShowsItsNumberAndLabel) {
  InfoProgram a;
  WalkRecord& w = a.p.ELEMENT_WALK.WALK_RECORD;
  w.REC_LABEL = "REF1";
  w.REC_ELEMENT = 12;  // the calling reference
  w.REC_INDEX = 4;
  EL_INFO(a.p, 4, 1, 1);
  EXPECT_EQ(info_text(a.p).substr(0, 30), "1|     11: REF1             *\n");
}

// With first argument 4 the point is x/y, and the differences are taken from the previous point:
// 1600.25 - 1500.25 = 100 and -100.5 - (-200.5) = 100. With 3 it is z and aperture, and dz is 2000
// - 1600.25 = 399.75, taken from the previous x. No element is named.
TEST(ElementInformationEntries, PickedPointsMeasureFromThePointBefore) {
  InfoProgram a;
  EL_INFO_PICK(a.p, 4, 1500.25f, -200.5f, 0);
  EL_INFO_PICK(a.p, 4, 1600.25f, -100.5f, 0);
  EXPECT_EQ(info_text(a.p), "1|     x=     1600.25 mm\n2|     y=     -100.50 mm\n4|    dx=      100.00 mm\n"
                            "5|    dy=      100.00 mm\n");
  EXPECT_EQ(a.p.LISTING_STATE.info.INFO_ELEMENT, 0);
  EL_INFO_PICK(a.p, 3, 2000.0f, 35.0f, 0);
  EXPECT_EQ(info_text(a.p), "1| z-Pos.=    2000.00 mm\n2|Apertur=      35.00 mm\n4|dz-Pos.=     399.75 mm\n");
  EXPECT_EQ(a.p.INFO_BOX_STATE.line_count, 4);
}

TEST(ElementInformationEntries, ControlSystemSelection) {
  InfoProgram a;
  EL_INFO_MEFI(a.p);
  EXPECT_EQ(info_text(a.p), "2|       MEFI-Daten:\n3|       -----------\n5|       VAcc=    0\n7|     E200 - F5 - I01\n");
  a.p.MEFI_SELECTION = MefiSelection{7, 5, 3, 100};
  EL_INFO_MEFI(a.p);
  EXPECT_NE(info_text(a.p).find("7|     E005 - F3 - I**\n"), std::string::npos);
}

// The radii are the square roots of the beam matrix diagonals: sqrt(4) = 2 mm and sqrt(9) = 3 mm.
// The trajectory's components 1 and 3 give the reference positions 0.5 and -0.25.
TEST(ElementInformationEntries, BeamStateAtAPositionByDiagramAndMode) {
  InfoProgram a;
  Program& p = a.p;
  BeamState& b = p.BEAM_STATE;
  // With the particle record copied from the reference, every prel value is 0 except the dp/p set
  // afterwards.
  b.beam_particle_record = b.reference_record;
  b.reference_record[PR_MASS_NUMBER] = 12.0;
  b.reference_record[PR_CHARGE] = 6.0;
  b.reference_record[PR_ENERGY] = 40.0e6;
  b.reference_record[PR_BETA] = 0.2839932;
  b.reference_record[PR_GAMMA] = 1.0429415;
  b.beam_particle_record[PR_REL_MOMENTUM] = 0.001;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  m.CURRENT_BEAM(1, 1) = 4.0;
  m.CURRENT_BEAM(3, 3) = 9.0;
  b.running_trajectory = {0.5, 0.002, -0.25, 0.0, 1500.0, 0.004};
  EL_INFO_STATE(p, 4, 1234.5);
  EXPECT_EQ(info_text(p),
            "1|      3: Q1\n2|  Drift:    300.00 mm\n3|  Rad  x      2.000 mm\n4|  Rad  y      3.000 mm\n"
            "5|Sollb  x      0.500 mm\n6|Sollb  y     -0.250 mm\n8|Abstand   1234.5000 mm\n9|z ab 0.   1234.5000 mm\n"
            "11|       pnul      (prel)\n12| A=    12.0000     0.0000\n13| q=     6.0        0.0\n"
            "14| E=    40.0000     0.0000 MeV/u\n15|    0.28399320 0.00000000 beta\n16|     1.0429415  0.0000000 gamma\n"
            "17|Brho=  1.500000  1.500000 Tm\n18|             dp/p= 0.0010000\n19|             dm/m= 0.0000000\n"
            "20|             dq/q= 0.0000000\n");
  EXPECT_EQ(p.LISTING_STATE.info.INFO_ELEMENT, 4);

  // Diagram 7 in single-particle mode: z in m and dp/p in percent.
  p.CALC_CONTROL.DIAGRAM_KIND = 7;
  p.CALC_CONTROL.CALCULATION_MODE = 1;
  m.CURRENT_BEAM(5, 1) = 2000.0;
  m.CURRENT_BEAM(6, 1) = 0.003;
  EL_INFO_STATE(p, 0, 1234.5);
  std::string text = info_text(p);
  EXPECT_NE(text.find("3|Teili  z      2.000 m\n4|Teilidp/p     0.300 %\n5|Sollb  z      1.500 m\n"
                      "6|Sollbdp/p     0.400 %\n8|Abstand      0.0000 mm\n"),
            std::string::npos)
      << text;

  // Particle clouds keep lines 3 and 4; the refresh with −1 renews the kinematic block only.
  p.CALC_CONTROL.CALCULATION_MODE = 2;
  p.CALC_CONTROL.SEPARATE_PARTICLE = true;
  EL_INFO_STATE(p, -1, 0.0);
  text = info_text(p);
  EXPECT_NE(text.find("3|Teili  z      2.000 m\n"), std::string::npos);
  EXPECT_NE(text.find("11|      (pnul)      prel\n"), std::string::npos);
  EL_INFO_STATE(p, 40, 0.0);
  EXPECT_EQ(info_text(p).substr(0, 54), "1| +++ Fehler: Element-Nr.\n2|             out of area\n");
  EXPECT_EQ(p.INFO_BOX_STATE.line_count, 20);
}

// Beta x = 5/2 = 2.5 m, and an emittance of 0 gives asterisks for y. The dispersion is 1000 + 2 ×
// 0.5 = 1001 mm, shown as 1.001 m.
TEST(ElementInformationEntries, BetaFunctionsAndDispersionInDiagramFive) {
  InfoProgram a;
  Program& p = a.p;
  p.CALC_CONTROL.DIAGRAM_KIND = 5;
  p.BEAM_STATE.horizontal_emittance = 2.0;
  p.BEAM_STATE.vertical_emittance = 0.0;
  p.BEAM_STATE.start_dispersion = {1000.0, 0.5, 0.0, 0.0, 0.0};
  p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1) = 5.0;
  p.TRANSFER_MATRICES.CUMULATIVE_MATRIX = Matrix6::identity();
  p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(1, 2) = 2.0;
  p.LISTING_STATE.info.INFO_ELEMENT = 9;
  EL_INFO_STATE(p, 4, 0.0);
  EXPECT_NE(info_text(p).find("3| Beta  x      2.500  m\n4| Beta  y **********  m\n5|Alphap  x      1.001  m\n"
                              "6|Alphap  y      0.000  m\n"),
            std::string::npos);
  EXPECT_EQ(p.LISTING_STATE.info.INFO_ELEMENT, 9) << "diagram 5 leaves the element named";
}

// The turn count is t·|v|/L: 0.0125 s × 0.1c ≈ 374741 m over 29.979 m gives 12500. A negative
// count shows "unkomprimiert" and ellipses; line_count is 8.
TEST(ElementInformationEntries, PhaseSpaceHeader) {
  InfoProgram a;
  Program& p = a.p;
  p.BEAM_STATE.velocity = -10.0;
  p.TIME_STATE.LINE_LENGTH_SP = 29979.2458f;
  EL_INFO_PHASE(p, -250, 0, 0.0125, 3.5);
  EXPECT_EQ(info_text(p), "1|250 Umläufe unkomprimiert\n2|        Ellipsen\n3|       12500. Umlauf\n"
                          "4| t=    12.5000 ms\n5| U=     3.5000 kV\n");
  EXPECT_EQ(p.INFO_BOX_STATE.line_count, 8);
  // With a line length of 0 the turn count shows as 0. A positive count shows "komprimiert" and
  // the particle count.
  p.TIME_STATE.LINE_LENGTH_SP = 0.0f;
  EL_INFO_PHASE(p, 250, 1000, 0.0125, 3.5);
  EXPECT_EQ(info_text(p).substr(0, 76), "1| 250 Umläufe komprimiert\n2|         1000 Teilchen\n3|           0. Umlauf\n");
}

}  // namespace
}  // namespace tarvo::testing

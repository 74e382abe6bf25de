// The earlier build's MAD-X names and definition lines of single elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/madx_identifiers.h"
#include "interp/language.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// Earlier build with German messages; element() sets type, subtype and label of entry k and raises
// the table's count to at least k, leaving the other entries as they are.
struct Madx : ::testing::Test {
  TestProgram t{"", BuildVariant::Earlier};
  Program& p = t.p();
  void SetUp() override { select_language(p, 'D'); }
  void element(int k, int type, std::string_view label = "", int subtype = 0) {
    ElementTable& e = p.ELEMENT_TABLE;
    e.count = std::max(e.count, k);
    e.code(k, 1) = type;
    e.subtype(k) = subtype;
    e.label(k) = label;
  }
};

TEST_F(Madx, IdentifiersFromLabelKeywordOrReferenceName) {
  element(3, 2);
  element(4, 4);
  element(7, -2);
  element(8, -14);
  element(12, 14);
  p.ELEMENT_TABLE.second_text(12) = "ARC";
  element(13, 3, "qf1");
  element(14, 3, "NULL");
  element(127, 3);
  element(12345, 2);
  struct Case {
    int k;
    const char* id;
  };
  // A label is upper-cased; without one, or with the label NULL, the keyword of the type and a
  // four-digit index are used, with asterisks past 9999; type 14 takes its second text, and the
  // negative types -2 and -14 give DRIFT and REFERENCE.
  for (const Case& c : {Case{3, "DRIFT0003"}, Case{4, "#40004"}, Case{7, "DRIFT0007"}, Case{8, "REFERENCE0008"},
                        Case{12, "ARC0012"}, Case{13, "QF1"}, Case{14, "QUADRUPOLE0014"}, Case{127, "QUADRUPOLE0127"},
                        Case{12345, "DRIFT****"}}) {
    EXPECT_EQ(GETMADELEMENTIDENTIFIER(p, c.k).trimmed(), c.id) << c.k;
  }
  element(20, 5, "bend");
  element(21, 6, "vbend");
  // Argument 2 appends _DIPEDGE to the label, argument 3 adds nothing; an unlabelled bend gets
  // NULL_BASE.
  EXPECT_EQ(GETMADELEMENTIDENTIFIEREXT(p, 20, 2).trimmed(), "BEND_DIPEDGE");
  EXPECT_EQ(GETMADELEMENTIDENTIFIEREXT(p, 20, 3).trimmed(), "BEND");
  EXPECT_EQ(GETMADELEMENTIDENTIFIEREXT(p, 21, 0).trimmed(), "VBEND");
  element(22, 5);
  EXPECT_EQ(GETMADELEMENTIDENTIFIEREXT(p, 22, 0).trimmed(), "NULL_BASE");
}

TEST_F(Madx, KeywordOutsideTheTableIsBlankWithAMessage) {
  // Types 41 and -41, index 0 and index 20001 give a blank keyword, with a console message; -23
  // and 40 have keywords.
  element(1, 41);
  EXPECT_TRUE(GETKEYWORD(p, 1).is_blank());
  EXPECT_TRUE(GETKEYWORD(p, 0).is_blank());
  EXPECT_NE(t.output().find("Leider konnte das Export nicht"), std::string::npos);
  element(3, -41);
  EXPECT_TRUE(GETKEYWORD(p, 3).is_blank());
  EXPECT_TRUE(GETKEYWORD(p, 20001).is_blank());
  element(2, -23);
  EXPECT_EQ(GETKEYWORD(p, 2).trimmed(), "SOLENOID");
  element(4, 40);
  EXPECT_FALSE(GETKEYWORD(p, 4).is_blank());
}

TEST_F(Madx, DefinitionLines) {
  std::vector<std::string> lines;
  p.units.connect_sink(50, [&](std::string_view r) { lines.emplace_back(r); });
  element(3, 2);
  p.ELEMENT_TABLE.slot(3, 1) = 1500.0;
  element(4, 14, "q1");
  element(5, 7);
  element(6, -2);
  element(9, 1);
  element(10, 21, "", 12);
  // A sextupole multipole (subtype 3) writes the strength of order 2, not 0.
  element(11, 21, "sx", 3);
  p.ELEMENT_TABLE.param(11, 5) = 0.25;
  for (const int k : {3, 4, 5, 6, 9, 10, 11}) WRMADDEFINITIONSTRING(p, 50, k);
  ASSERT_EQ(lines.size(), 5u);
  // Parameter 5 of 0.25 is written negated.
  EXPECT_EQ(lines[4], "SX: MULTIPOLE, L=0.00000000E+00 K3= -.25000000E+00;");
  // The labelled element 4 has its label on both sides.
  EXPECT_EQ(lines[1], "Q1: Q1;");
  EXPECT_EQ(lines[2], "POLE_FACE_ROTATION0005: POLEFACEROTATION, L=    0.00000000E+00;");
  EXPECT_NE(lines[3].find(" K*= "), std::string::npos) << lines[3];
  EXPECT_NE(t.output().find(" Kein MadXport vorgesehen fuer Elementtyp    1"), std::string::npos) << t.output();
  EXPECT_NE(t.output().find("negativen Elementtyp   -2"), std::string::npos);
}

}  // namespace
}  // namespace tarvo

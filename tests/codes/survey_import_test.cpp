// The survey import: the QD41 example in both separator styles, the pairing rules, and names that
// would break the shift line.
#include <gtest/gtest.h>

#include <string>

#include "codes/codes_fixture.h"
#include "codes/survey_import.h"

namespace tarvo::testing {
namespace {

struct SurveyImport : CodesFixture {
  // Runs the import on `list`; returns the comparison listing, the shift lines in `shifts`.
  std::string import(const std::string& list, std::string& shifts) {
    t.dir.write("v.csv", list);
    fio::OpenOptions in;
    in.file = t.dir.file("v.csv");
    EXPECT_EQ(p.units.open(73, in), 0);
    fio::OpenOptions prot;
    prot.file = t.dir.file("prot");
    prot.status = fio::FileStatus::Replace;
    EXPECT_EQ(p.units.open(2, prot), 0);
    const std::string listing = written("v.dat", [&] { EXPECT_EQ(VERMESSUNGS_IMPORT(p, 73, UNIT, 2), -1); });
    p.units.close(73);
    p.units.close(2);
    shifts = t.dir.read("prot");
    return listing;
  }
};

constexpr const char* EXPECTED_BLOCK =
    "\n"
    " QD41:    E ist,soll,Diff=      0.000      0.100      0.000      0.000      0.000      0.000      0.000      0.100      0.000\n"
    "                                                    berechnete Abweichung des Mittelpunktes=      0.000      0.100      0.100\n"
    "          A ist,soll,Diff=      2.000      0.100      0.200      2.000      0.000      0.000      0.000      0.100      0.200\n"
    " phi,delta,dx=   0.00000 -90.00000  -0.10000\n";

TEST_F(SurveyImport, TheQd41ExampleInBothSeparatorStyles) {
  for (const std::string list : {"1;QD41E;0;0,1;0;0;0;0\n2;QD41A;2;0,1;0,2;2;0;0\n",
                                 "1 \"QD41E\" 0 0.1 0 0 0 0\n2 QD41A 2 0.1 0.2 2 0 0 remark\n"}) {
    std::string shifts;
    EXPECT_EQ(import(list, shifts), EXPECTED_BLOCK) << list;
    EXPECT_EQ(shifts, "'QD41'-4,4, -0.1000 ,'QD41'-3,4,  0.1000\n");
  }
  EXPECT_NE(output().find(" --- Vermessungs_Import (73,24, 2)"), std::string::npos);
}

TEST_F(SurveyImport, PairingRules) {
  const std::string e = "1 QD41E 0 0.1 0 0 0 0\n", a = "2 QD41A 2 0.1 0.2 2 0 0\n";
  const struct {
    const char* name;
    std::string list;
    int blocks;
  } cases[] = {
      {"other element", e + "2 QF52A 2 0.1 0.2 2 0 0\n", 0},
      {"lower case", "1 qd41e 0 0 0 0 0 0\n2 qd41a 2 0 0 2 0 0\n", 0},
      {"short record between", e + "comment line\n" + a, 0},
      {"seven words", e + "2 QD41A 2 0.1 0.2 2 0\n", 0},
      {"commas between fields", "1,QD41E,0,0.1,0,0,0,0\n2,QD41A,2,0.1,0.2,2,0,0\n", 0},
      {"exponent without point", e + "2 QD41A 1E3 0.1 0.2 2 0 0\n", 0},
      {"tabs", "1\tQD41E\t0\t0\t0\t0\t0\t0\n2\tQD41A\t2\t0\t0\t2\t0\t0\n", 0},
      {"two A lines", e + a + a, 1},
      {"two E lines", e + e + a, 1},
  };
  for (const auto& c : cases) {
    std::string shifts;
    const std::string listing = import(c.list, shifts);
    int blocks = 0;
    for (std::size_t at = listing.find("phi,delta"); at != std::string::npos; at = listing.find("phi,delta", at + 1)) ++blocks;
    EXPECT_EQ(blocks, c.blocks) << c.name;
  }
  // Each import starts afresh: an E line at the end of one list pairs with nothing in the next.
  std::string shifts;
  import(e, shifts);
  EXPECT_EQ(import(a, shifts), "");
  EXPECT_NE(output().find("\"tab\""), std::string::npos);
}

TEST_F(SurveyImport, NameThatWouldBreakTheShiftLineGetsAMessage) {
  std::string shifts;
  const std::string listing = import("1 Q'1E 0 0 0 0 0 0\n2 Q'1A 1 0 0 1 0 0\n3 Q!2E 0 0 0 0 0 0\n4 Q!2A 1 0 0 1 0 0\n", shifts);
  EXPECT_NE(listing.find(" Q'1:     E"), std::string::npos);
  EXPECT_EQ(shifts, "");
  EXPECT_NE(output().find("\"Q'1\" enthält ein Apostroph"), std::string::npos);
  EXPECT_NE(output().find("\"Q!2\" enthält ein Apostroph"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::testing

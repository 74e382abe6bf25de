// The survey import: the QD41 example in both separator styles, the pairing rules, and names that
// would break the shift line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codes/codes_fixture.h"
#include "codes/survey_import.h"
#include "exchange/exchange_import.h"

namespace tarvo::testing {
namespace {

struct SurveyImport : CodesFixture {
  // Runs the import on `list`, which must give `result`; returns the comparison listing, the shift
  // lines in `shifts`.
  std::string import(const std::string& list, std::string& shifts, int result = -1) {
    t.dir.write("v.csv", list);
    fio::OpenOptions in;
    in.file = t.dir.file("v.csv");
    EXPECT_EQ(p.units.open(73, in), 0);
    fio::OpenOptions prot;
    prot.file = t.dir.file("prot");
    prot.status = fio::FileStatus::Replace;
    EXPECT_EQ(p.units.open(2, prot), 0);
    const std::string listing = written("v.dat", [&] { EXPECT_EQ(VERMESSUNGS_IMPORT(p, 73, UNIT, 2), result); });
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
    int result = -1;
  } cases[] = {
      {"other element", e + "2 QF52A 2 0.1 0.2 2 0 0\n", 0},
      {"lower case", "1 qd41e 0 0 0 0 0 0\n2 qd41a 2 0 0 2 0 0\n", 0},
      {"short record between", e + "comment line\n" + a, 0},
      {"seven words", e + "2 QD41A 2 0.1 0.2 2 0\n", 0},
      {"commas between fields", "1,QD41E,0,0.1,0,0,0,0\n2,QD41A,2,0.1,0.2,2,0,0\n", 0},
      {"exponent without point", e + "2 QD41A 1E3 0.1 0.2 2 0 0\n", 0, SURVEY_LIST_REFUSED},
      {"tabs", "1\tQD41E\t0\t0\t0\t0\t0\t0\n2\tQD41A\t2\t0\t0\t2\t0\t0\n", 0},
      {"two A lines", e + a + a, 1},
      {"two E lines", e + e + a, 1},
  };
  for (const auto& c : cases) {
    std::string shifts;
    const std::string listing = import(c.list, shifts, c.result);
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

// A point whose values are not all finite numbers, or a pair whose correction overflows, is named
// with its line, and nothing of the list is taken: no listing block, no shift line. Before, such a
// value was read as 0 (or the E point's value of the line before) and a correction was written.
TEST_F(SurveyImport, ADamagedPointRefusesTheWholeList) {
  const std::string e = "1 QD41E 0 0.1 0 0 0 0\n", a = "2 QD41A 2 0.1 0.2 2 0 0\n";
  const struct {
    const char* what;
    std::string list;
    int line;
    const char* why;
  } cases[] = {
      {"NaN", e + "2 QD41A 2 NaN 0.2 2 0 0\n", 2, "nicht als endliche Zahl"},
      {"Infinity", e + "2 QD41A 2 0.1 Infinity 2 0 0\n", 2, "nicht als endliche Zahl"},
      {"beyond the doubles", e + "2 QD41A 2 0.1 0.2 1.0e309 0 0\n", 2, "nicht als endliche Zahl"},
      {"a word", e + "2 QD41A 2 0.1 0.2 2 zero 0\n", 2, "nicht als endliche Zahl"},
      {"a word in the E point", "1 QD41E 0 abc 0 0 0 0\n" + a, 1, "nicht als endliche Zahl"},
      {"correction overflows", "1;QD41E;0;0,1;0;0;0;0\n2;QD41A;2;0,1e309;0,2;2;0;0\n", 2, "Korrektur daraus ist keine endliche"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t said = output().size();
    std::string shifts;
    EXPECT_EQ(import(c.list, shifts, SURVEY_LIST_REFUSED), "");
    EXPECT_EQ(shifts, "");
    const std::string out = output().substr(said);
    char named[40];
    std::snprintf(named, sizeof named, " +++ Fehler in Zeile%5d: ", c.line);
    EXPECT_NE(out.find(named), std::string::npos) << out;
    EXPECT_NE(out.find(c.why), std::string::npos) << out;
    EXPECT_NE(out.find("Vermessungsdatei nicht übernommen"), std::string::npos) << out;
  }
  // A heading of words in the value columns is no point.
  std::string shifts;
  EXPECT_EQ(import("Nr Name x y z xs ys zs\n" + e + a, shifts), EXPECTED_BLOCK);
  EXPECT_EQ(shifts, "'QD41'-4,4, -0.1000 ,'QD41'-3,4,  0.1000\n");
}

// Through the import command: a list the file ends inside was cut short; it is refused and the
// comparison listing of the last import stays, as do the protocol's shift lines. A whole list
// replaces the listing.
TEST_F(SurveyImport, ACutListKeepsTheListingOfTheLastImport) {
  p.IMPORT_STATE.readers.VERMESSUNGS_IMPORT = [](Program& q, int unit, int out, int n) {
    return VERMESSUNGS_IMPORT(q, unit, out, n);
  };
  fio::OpenOptions prot;
  prot.file = t.dir.file("prot");
  prot.status = fio::FileStatus::Replace;
  ASSERT_EQ(p.units.open(2, prot), 0);
  t.dir.write("v.dat", "the listing of the last import\n");
  t.dir.write("v.csv", "1 QD41E 0 0.1 0 0 0 0\n2 QD41A 2 0.1 0.2 2 0 0.");
  IMPORT(p, t.dir.file("v.csv"), "V", 1, 1);
  EXPECT_EQ(t.dir.read("v.dat"), "the listing of the last import\n");
  EXPECT_NE(output().find("die Datei endet mitten in dieser Zeile"), std::string::npos) << output();
  t.dir.write("v.csv", "1 QD41E 0 0.1 0 0 0 0\n2 QD41A 2 0.1 0.2 2 0 0\n");
  IMPORT(p, t.dir.file("v.csv"), "V", 1, 1);
  p.units.close(2);
  EXPECT_EQ(t.dir.read("v.dat"), EXPECTED_BLOCK);
  EXPECT_EQ(t.dir.read("prot"), "'QD41'-4,4, -0.1000 ,'QD41'-3,4,  0.1000\n");
}

}  // namespace
}  // namespace tarvo::testing

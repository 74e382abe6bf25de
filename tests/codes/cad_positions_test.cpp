// The CAD position comparison and its three-point geometry: reading and matching both lists, the
// shift macro against an expected file, the shift rules, and running the macro on a beam line.
#include <gtest/gtest.h>

#include <string>

#include "codes/cad_positions.h"
#include "codes/codes_fixture.h"
#include "codes/golden_files.h"
#include "codes/three_point_geometry.h"
#include "session/dispatcher_driver.h"

namespace tarvo::testing {
namespace {

TEST(ThreePointGeometry, DistanceFromTheLineThroughTwoPoints) {
  const struct {
    double x[9];
    double d;
  } cases[] = {
      {{0, 0, 0, 10, 0, 0, 5, 3, 4}, 5.0}, {{10, 0, 0, 0, 0, 0, 5, 3, 4}, 5.0}, {{0, 0, 0, 10, 0, 0, 0, 0, 0}, 0.0},
      {{1, 1, 1, 2, 2, 2, 7, 7, 7}, 0.0},  {{1, 1, 1, 1, 1, 1, 7, 7, 7}, 0.0},  // coinciding: no line
  };
  for (const auto& c : cases) {
    double d = -1.0;
    EXPECT_EQ(VOLL_DANEBEN_XYZ(c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.x[6], c.x[7], c.x[8], d), 0);
    EXPECT_NEAR(d, c.d, 1e-12);
  }
}

struct CadFixture : CodesFixture {};

TEST_F(CadFixture, ElementEntryChecksTheNumbersAndPairsSystemStarts) {
  // Points (0, 0, 0), (10, 0, 0) and (5, 3, 4) from pairs of system-start elements.
  const int a = add(16, 0, 0, 4);
  add(16, 0, 0, 5);
  drift(100);
  const int b = add(16, 10, 0, 4);
  add(16, 0, 0, 5);
  drift(100);
  const int c = add(16, 5, 3, 4);
  add(16, 4, 0, 5);
  drift(100);
  double d = -1.0;
  EXPECT_EQ(VOLL_DANEBEN(p, a, b, c, d), 0);
  EXPECT_NEAR(d, 5.0, 1e-12);
  d = -1.0;
  EXPECT_EQ(VOLL_DANEBEN(p, 1, b, c, d), 1);
  EXPECT_EQ(VOLL_DANEBEN(p, 0, b, 30000, d), 3);
  EXPECT_EQ(VOLL_DANEBEN(p, c + 2, c + 2, c, d), 2);  // two drifts: the second wins
  EXPECT_EQ(d, -1.0);
  table.type(b) = -16;
  EXPECT_EQ(VOLL_DANEBEN(p, a, b, c, d), 2);
}

struct CadComparison : CodesFixture {
  std::string macro;
  void compare(const std::string& own, const std::string& cad) {
    t.dir.write("x.txt", own);
    t.dir.write("x.ref", cad);
    fio::OpenOptions a, b;
    a.file = t.dir.file("x.txt");
    b.file = t.dir.file("x.ref");
    ASSERT_EQ(p.units.open(73, a), 0);
    ASSERT_EQ(p.units.open(74, b), 0);
    macro = written("x.mak", [&] { APOSTEL(p, 73, 74, UNIT); });
    p.units.close(73);
    p.units.close(74);
  }
  // The lines of the macro after its two report sections.
  std::string shift_lines() const {
    std::size_t at = 0;
    for (int blank = 0; blank < 4; ++blank) at = macro.find("\n\n", at) + 1;
    return macro.substr(at + 1);
  }
};

constexpr const char* OWN_LIST =
    "START    0.0  0.0  0.0  0 0 0 0  marker\n"
    "QD1;0;0;1000,5;0;0;0;0;center;of;quadrupole;magnet\n"
    " indented  1 2 3\n"
    "QD2      0.0  0.0  2000.0\n"
    "QD2      0.0  0.0  2100.0\n"
    "M1       0.0  0.0  3000.0  0 0 0 0  marker\n"
    "BEND     0.0  0.0  4000.0  0 0 0 0  center of dipole magnet\n"
    "QF'X     0.0  0.0  5000.0\n"
    "QF5      0.0  0.0  6000.0\n"
    "QF6      0.0  0.0  6500.0\n";
constexpr const char* CAD_LIST =
    "QD1  0  0  1000\n"
    "QD1  0  0  1000\n"
    "QD2  1  0  2000\n"
    "GONE 0  0  1\n"
    "M1   0  0  3000.05\n"
    "QF'X 0  0  5003\n"
    "QF5  0  0  6002\n"
    "QF6  0  0  6002\n";

TEST_F(CadComparison, ListsGiveTheExpectedMacroAndWindowLines) {
  compare(OWN_LIST, CAD_LIST);
  EXPECT_EQ(macro, golden_file("cad_positions.mak", macro));
  const std::string shown = output();
  for (const char* line : {" +++ QD2      kommt mehrfach in den Tarvo-Daten vor.", " --- Ende des Einlesens der Tarvo-Positionen bei Satz  11",
                           " +++ QD1      kommt mehrfach in den CAD-Daten vor.", " +++ GONE     kommt in den Tarvo-Daten nicht vor!",
                           " --- Ende des Einlesens der CAD-Positionen bei Satz   9", " QD1 to be shifted by     -0.5000 mm Offset=      0.0000 mm",
                           "\"QF'X\" enthält ein Apostroph"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
}

TEST_F(CadComparison, ShiftRules) {
  const struct {
    const char* name;
    std::string own, cad;
    std::string lines;  // the shift lines of the macro, offset texts cut
  } cases[] = {
      {"same side", "A 0 0 0\nQD1 0 0 1000.5\n", "A 0 0 0\nQD1 0 0 1000\n",
       "posi,'QD1','QD1',     -0.5000,2 ! CAD-/Tarvo-Abweichung=      0.5000"},
      {"opposite sides", "A 0 0 100\nB 0 0 50\n", "A 0 0 100\nB 0 0 200\n",
       "posi,'B','B',    150.0000,2 ! CAD-/Tarvo-Abweichung=    150.0000"},
      {"tie goes to the sum", "A 0 0 0\nB 0 0 20\n", "A 0 0 0\nB 0 0 10\n",
       "posi,'B','B',     30.0000,2 ! CAD-/Tarvo-Abweichung=     10.0000"},
      {"small shift", "A 0 0 0\nQD1 0 0 1000.05\n", "A 0 0 0\nQD1 0 0 1000\n",
       "! posi,'QD1','QD1',     -0.0500,2 ! CAD-/Tarvo-Abweichung=      0.0500"},
      {"threshold", "A 0 0 0\nB 0 0 0.1\n", "A 0 0 0\nB 0 0 0\n",
       "! posi,'B','B',      0.1000,2 ! CAD-/Tarvo-Abweichung=      0.1000"},
      // B and C at one CAD position: one command names both. C shifts little and gets its note;
      // D, the next real shift, still gets its command.
      {"pair passed", "A 0 0 0\nB 0 0 100\nC 0 0 202.05\nD 0 0 300\n", "A 0 0 0\nB 0 0 202\nC 0 0 202\nD 0 0 305\n",
       "posi,'B','C',    102.0000,2 ! CAD-/Tarvo-Abweichung=    102.0000\n"
       "! posi,'C','C',      0.0500,2 ! CAD-/Tarvo-Abweichung=      0.0500\n"
       "posi,'D','D',      5.0000,2 ! CAD-/Tarvo-Abweichung=      5.0000"},
      {"three at one place", "A 0 0 0\nB 0 0 100\nC 0 0 150\nD 0 0 160\n", "A 0 0 0\nB 0 0 202\nC 0 0 202\nD 0 0 202\n",
       "posi,'B','C',    102.0000,2 ! CAD-/Tarvo-Abweichung=    102.0000"},
  };
  for (const auto& c : cases) {
    compare(c.own, c.cad);
    std::string lines;
    std::istringstream in(shift_lines());
    for (std::string line; std::getline(in, line);) lines += (lines.empty() ? "" : "\n") + line.substr(0, line.find(" Offset") == std::string::npos ? line.find_last_not_of(' ') + 1 : line.find(" Offset"));
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(CadComparison, SegmentsBetweenReferencePointsAndCoincidingEnds) {
  // A marker at 3 ends the first segment after entry 2 and begins the next.
  compare("A 0 0 0\nB 0 0 100\nM 0 0 200 0 0 0 0 marker\nC 0 0 300\nD 0 0 400\n",
          "B 3 0 100.5\nC 4 0 300.5\n");
  EXPECT_NE(macro.find("posi,'B','B',      0.5448,2 ! CAD-/Tarvo-Abweichung=      3.0414 Offset=      3.0000 mm         \n"),
            std::string::npos)
      << macro;
  EXPECT_NE(macro.find("posi,'C','C',      0.5796,2 ! CAD-/Tarvo-Abweichung=      4.0311 Offset=      4.0000 mm         \n"),
            std::string::npos)
      << macro;
  // Segment ends at one own position: no offset text.
  compare("A 0 0 0\nB 0 0 100\nC 0 0 0\n", "B 0 0 101\n");
  EXPECT_NE(macro.find("posi,'B','B',      1.0000,2 ! CAD-/Tarvo-Abweichung=      1.0000" + std::string(32, ' ') + "\n"),
            std::string::npos)
      << macro;
}

// The macro is a macro of the command language: run, it moves the element by its shift.
TEST(CadMacro, RunningTheMacroMovesTheElement) {
  DispatcherDriver d("@x.mak\n");
  d.build_line();  // drifts D1, D2, D3 of 100, 200 and 300 mm
  Program& p = d.p;
  d.t.dir.write("x.txt", "D1 0 0 0\nD2 0 0 300.5\n");
  d.t.dir.write("x.ref", "D1 0 0 0\nD2 0 0 300\n");
  fio::OpenOptions own, cad, out;
  own.file = d.t.dir.file("x.txt");
  cad.file = d.t.dir.file("x.ref");
  out.file = d.t.dir.file("x.mak");
  out.status = fio::FileStatus::Replace;
  ASSERT_EQ(p.units.open(73, own), 0);
  ASSERT_EQ(p.units.open(74, cad), 0);
  ASSERT_EQ(p.units.open(8, out), 0);
  APOSTEL(p, 73, 74, 8);
  for (int u : {73, 74, 8}) p.units.close(u);
  ASSERT_NE(d.t.dir.read("x.mak").find("posi,'D2','D2',     -0.5000,2 !"), std::string::npos);
  d.run();
  const ElementTable& t = p.ELEMENT_TABLE;
  EXPECT_DOUBLE_EQ(t.param(2, 4), 99.5);   // D2 starts 0.5 mm earlier
  EXPECT_DOUBLE_EQ(t.param(3, 4), 200.0);
  EXPECT_DOUBLE_EQ(t.param(4, 4), 300.5);
}

}  // namespace
}  // namespace tarvo::testing

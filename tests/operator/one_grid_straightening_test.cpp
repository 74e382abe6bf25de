// The straightening at one grid: the device line chosen by section and grid, the reading taken
// from the element table, the fit that moves the steerer, the refusals, and the 66 per-grid
// actions.
#include "operator/one_grid_straightening.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A horizontal and a vertical steerer, 1 m of drift and the grid T2DF1 (monitor pair).
struct OneGrid : OpticsLine {
  // Element indices returned by add; the constructor fills them in line order, so partner directly
  // follows grid.
  int sx = 0, sy = 0, grid = 0, partner = 0;
  CenteringData& rows = p.CENTERING_DATA;
  OneGrid() {
    p.SETTINGS_VARIABLES.devicemode = 3;
    sx = add(21, 0.0, 0.0, 1, "T2MS1H");
    sy = add(22, 0.0, 0.0, 1, "T2MS1V");
    drift(1000.0);
    grid = add(29, 0.0, 0.0, 0, "T2DF1");
    partner = add(30);
    VARUS(p);
    // Row 1 is the line the fit tests use: target 0.5 in x and -0.25 in y; row 3 shares its
    // section code but is passed over.
    row(1, "HHT1", 3, 0.5, -0.25);
    row(2, "HHT2", 3, 0.1, 0.1);
    row(3, "HHT1", 9, 0.2, 0.2);  // kind 9 or more never qualifies
    section("HHT1");
  }
  // Each row names the same grid and steerers; the targets go to column 1 for x and column 2 for
  // y.
  void row(int r, const char* code, int kind, double tx, double ty) {
    const auto k = static_cast<std::size_t>(r);
    // The max keeps the count from shrinking when an earlier row is written again, and grows it
    // when row 4 is added.
    rows.MBA_COUNT = std::max(rows.MBA_COUNT, r);
    rows.MBA_SECTION[k] = code;
    rows.MBA_KIND[k] = kind;
    rows.MBA_DEVICE[k][MBA_H_GRID_1] = "T2DF1";
    rows.MBA_DEVICE[k][MBA_V_GRID_1] = "T2DF1";
    rows.MBA_DEVICE[k][MBA_H_STEERER_1] = "T2MS1H";
    rows.MBA_DEVICE[k][MBA_V_STEERER_1] = "T2MS1V";
    rows.MBA_TARGET[k][1] = tx;
    rows.MBA_TARGET[k][2] = ty;
  }
  // Exactly four characters are copied with no terminator, so a shorter code would read past its
  // end.
  void section(const char* code) { std::copy(code, code + 4, p.OPERATOR_STATE.SECTION_CODE.begin()); }
};

TEST_F(OneGrid, TheFitMovesTheBeamToTheLinesTarget) {
  // Parameter 7 of the grid element is the reading the straightening takes in place of a device.
  table.param(grid, 7) = 1.2;
  M_HORPG_GERADE(p, "T2DF1   ");
  const std::string out = output();
  EXPECT_THAT(out, HasSubstr(" Es soll Einheit     1 verwendet werden.\n"
                             " Es wird ein x-PG und ein x-Steerer eingesetzt:\n"
                             " T2DF1             T2MS1H\n"
                             " Sollposition an x-PG:        0.500\n"
                             " Istposition an x-PG:    1.200\n"));
  EXPECT_THAT(out, HasSubstr(" Erfolgreich geradegelegt bei x-PG:   T2DF1"));
  EXPECT_EQ(rows.MBA_MEASURED[1][1], 1.2);
  // The kick closes the gap over the 1000 mm drift: (0.5 - 1.2) / 1000 = -0.0007.
  EXPECT_NEAR(table.param(sx, 5), (0.5 - 1.2) / 1000.0, 1e-12);

  // The vertical reading comes from the partner element, so (-0.25 - (-1.0)) / 1000 = 0.00075 is
  // expected.
  table.param(partner, 7) = -1.0;
  M_VERTPG_GERADE(p, "T2DF1   ");
  EXPECT_THAT(output(), HasSubstr(" Es soll Einheit  1 verwendet werden.\n"));
  EXPECT_THAT(output(), HasSubstr(" Istposition an y-PG:     -1.000\n"));
  EXPECT_THAT(output(), Not(HasSubstr("Return von KPOS")));
  EXPECT_NEAR(table.param(sy, 5), (-0.25 + 1.0) / 1000.0, 1e-12);
}

TEST_F(OneGrid, TheLineIsTheLastOfTheLoadedSection) {
  struct Case {
    const char* code;
    bool fourth_line;  // a second qualifying line, after the first
    const char* expected;
  } cases[] = {
      {"\0\0\0\0", false, " PG ist nicht in aktueller Beamline vorhanden.\n"},
      {"OOOO", false, " PG ist nicht in aktueller Beamline vorhanden.\n"},
      {"HHT2", false, " Es soll Einheit     2 verwendet werden.\n"},
      {"HHT1", true, " Es soll Einheit     4 verwendet werden.\n"},
  };
  for (const Case& c : cases) {
    // The output is cleared so each case's message is matched alone.
    t.out.str("");
    // Resetting the count keeps a row 4 added by an earlier case out of the later ones.
    rows.MBA_COUNT = 3;
    if (c.fourth_line) row(4, "HHT1", 0, 0.0, 0.0);
    std::copy(c.code, c.code + 4, p.OPERATOR_STATE.SECTION_CODE.begin());
    M_HORPG_GERADE(p, "T2DF1   ");
    EXPECT_THAT(output(), HasSubstr(c.expected)) << c.code;
  }
}

// A reading of 200 is still fitted, while -200.5 is stored in the row's measurement but stops
// before the fit.
TEST_F(OneGrid, AnAbsurdReadingIsStoredButNotFitted) {
  table.param(grid, 7) = 200.0;
  M_HORPG_GERADE(p, "T2DF1   ");
  EXPECT_THAT(output(), HasSubstr("Erfolgreich"));
  t.out.str("");
  // Zeroing the steerer first lets the final check prove that no fit changed it.
  table.param(sx, 5) = 0.0;
  table.param(grid, 7) = -200.5;
  M_HORPG_GERADE(p, "T2DF1   ");
  EXPECT_THAT(output(), HasSubstr(" Unsinnige Breiten eingelesen, Ausstieg...\n"));
  EXPECT_THAT(output(), Not(HasSubstr("Istposition")));
  EXPECT_EQ(rows.MBA_MEASURED[1][1], -200.5);
  EXPECT_EQ(table.param(sx, 5), 0.0);
}

TEST_F(OneGrid, SixtySixActionsOneForEachGridAndPlane) {
  // Every name must be distinct, so the set's size equals the list's.
  const auto& actions = one_grid_actions();
  ASSERT_EQ(actions.size(), 66u);
  std::set<std::string> names;
  for (const auto& a : actions) names.insert(a.name);
  EXPECT_EQ(names.size(), 66u);
  for (const char* name : {"M_HORPG_GERADE_L2DG1SPEZ", "M_VERTPG_GERADE_G3DG5GSPEZ", "M_HORPG_GERADE_T2DF1SPEZ"})
    EXPECT_EQ(names.count(name), 1u) << name;
  table.param(grid, 7) = 0.7;
  for (const auto& a : actions) {
    if (a.name != "M_HORPG_GERADE_T2DF1SPEZ") continue;
    // Starting at 5 shows that the action itself writes 0 into the flag.
    int flag = 5;
    a.action(p, flag);
    EXPECT_EQ(flag, 0);
  }
  EXPECT_THAT(output(), HasSubstr(" Istposition an x-PG:    0.700\n"));
}

}  // namespace
}  // namespace tarvo::testing

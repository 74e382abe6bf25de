// The straightening dialog with optics variation: the grids offered, the form by edition and
// system, the modal loop until "Ende" and the closing at optics 1.
#include "operator/straightening_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "interp/language.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test drives GERADELEGUNG on a fresh program whose scripted answers stand for the operator's
// input, with German texts and a centring table. The table's rows all have one kind, and each row
// names only its first horizontal grid. The tests check which grids are offered, which form is
// shown for a given edition and system, and how the dialog closes.
struct Straightening : ::testing::Test {
  std::unique_ptr<testing::TestProgram> t;
  // Each call replaces the previous program, so a Program reference from an earlier call must not
  // be used after it.
  Program& make(const std::string& answers, int rows, int kind) {
    t = std::make_unique<testing::TestProgram>(answers);
    Program& p = t->p();
    select_language(p, 'D');
    CenteringData& c = p.CENTERING_DATA;
    c.MBA_COUNT = rows;
    for (int k = 1; k <= rows; ++k) {
      c.MBA_LINE[static_cast<std::size_t>(k)] = k;
      c.MBA_KIND[static_cast<std::size_t>(k)] = kind;
      // Names run GRID1 to GRIDn, so rows = 3 gives GRID1, GRID2 and GRID3.
      c.MBA_DEVICE[static_cast<std::size_t>(k)][MBA_H_GRID_1] = "GRID" + std::to_string(k);
    }
    return p;
  }
};

// Rows of kind 8 offer no grid, so only the start line is written.
TEST_F(Straightening, NoGridOfAHighEnoughKindOpensNothing) {
  Program& p = make("1011\n", 3, 8);
  GERADELEGUNG(p);
  EXPECT_EQ(t->output(), " Start geradelegung\n");
}

TEST_F(Straightening, ExtendedFormForTheGantryLineAndTheEndButton) {
  Program& p = make("1011\n", 2, 9);
  p.SETTINGS_VARIABLES.xversion = 2;
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "HHT3";
  p.MEFI_SELECTION = {0, 1, 1, 10, 25};
  p.OPERATOR_STATE.GERADE_DIALOG_STATE.GESETZT = 2;
  GERADELEGUNG(p);
  const GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  EXPECT_TRUE(g.ERWEITERT);
  EXPECT_TRUE(g.STEERER_TAUSCH);
  EXPECT_EQ(g.MEFI_TEXT.trimmed(), "E001 F1 I10 G25");
  EXPECT_EQ(g.grid_count, 2);
  const std::string out = t->output();
  EXPECT_THAT(out, HasSubstr("   1014: B3MS2V/B3MS1H-Umschaltung [x]\n"));
  EXPECT_THAT(out, HasSubstr(" i=        1011\n ----- Knopf \"exit\" -----\n"));
  EXPECT_EQ(g.GESETZT, 1);  // optics 1 is set back (through the correction workflow)
  EXPECT_EQ(p.CENTERING_DATA.MBA_CURRENT, 0);

  // Under HHT1 the text loses its grid part and the switch box stays unchecked.
  Program& q = make("1011\n", 1, 9);
  q.SETTINGS_VARIABLES.xversion = 2;
  q.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "HHT1";
  q.MEFI_SELECTION = {0, 1, 1, 10, 25};
  GERADELEGUNG(q);
  EXPECT_EQ(q.OPERATOR_STATE.GERADE_DIALOG_STATE.MEFI_TEXT.trimmed(), "E001 F1 I10");
  EXPECT_THAT(t->output(), HasSubstr("   1014: B3MS2V/B3MS1H-Umschaltung [ ]\n"));
}

TEST_F(Straightening, PlainFormAFullGridListAndAnEndedInput) {
  // With no answers at all, the end of input acts as "Ende"; of the 18 rows only 16 grids are
  // offered.
  Program& p = make("", 18, 9);
  GERADELEGUNG(p);
  const std::string out = t->output();
  EXPECT_EQ(p.OPERATOR_STATE.GERADE_DIALOG_STATE.grid_count, 16);
  EXPECT_THAT(out, HasSubstr("nur die ersten 16 Gitter werden angeboten,  2 weitere nicht"));
  EXPECT_THAT(out, Not(HasSubstr("1014:")));  // the plain form
  // No input: the dialog ends as "Ende" instead of showing again without end.
  EXPECT_THAT(out, HasSubstr(" ----- Knopf \"exit\" -----\n"));
}

}  // namespace
}  // namespace tarvo

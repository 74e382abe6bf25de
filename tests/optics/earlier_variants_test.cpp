// The engine's routines that the earlier build has in an older form, each run in both builds: the
// fit codes 108 to 110 it does not know, the time-function trace line it writes, and the undo
// journal's trace lines it does not write.
#include <gtest/gtest.h>

#include <string>

#include "interp/language.h"
#include "model/element_table.h"
#include "optics/fit_quantities.h"
#include "optics/fit_table.h"
#include "optics/generator_values.h"
#include "optics/undo_journal.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

struct Both {
  TestProgram later{"", BuildVariant::Later};
  TestProgram earlier{"", BuildVariant::Earlier};
  Both() {
    select_language(later.p(), 'D');
    select_language(earlier.p(), 'D');
  }
};

TEST(EarlierEngine, FitCodesAbove107AreUnknown) {
  Both b;
  EXPECT_EQ(FSTD(b.later.p(), 108, 3, 0), 0);
  EXPECT_EQ(b.later.p().FIT_CONSTRAINTS.row[1].CODE_I, 108);
  EXPECT_EQ(FSTD(b.earlier.p(), 108, 3, 0), 1);
  EXPECT_NE(b.earlier.p().FIT_CONSTRAINTS.row[1].CODE_I, 108);
  EXPECT_EQ(FSTD(b.earlier.p(), 107, 3, 0), 0);
  // The quantity of such a code is 0 there.
  EXPECT_EQ(AUSG(b.earlier.p(), 108, 1), 0.0);
  EXPECT_EQ(AUSG(b.earlier.p(), 110, 1), 0.0);
}

TEST(EarlierEngine, TimeFunctionTracesEachCallInTheEarlierBuildOnly) {
  Both b;
  TFUN(b.later.p(), 1, 0.25);
  EXPECT_EQ(b.later.output(), "");
  TFUN(b.earlier.p(), 1, 0.25);
  // One line in free format: " --- tfun(", n, ",", t, ")".
  EXPECT_EQ(b.earlier.output(), "  --- tfun(           1 ,  0.25000000000000000      )\n");
  // A generator number outside the table gives 1 without a line.
  TestProgram quiet("", BuildVariant::Earlier);
  EXPECT_EQ(TFUN(quiet.p(), 0, 0.25), 1.0);
  EXPECT_EQ(quiet.output(), "");
}

TEST(EarlierEngine, UndoJournalWritesNoTraceLinesInTheEarlierBuild) {
  Both b;
  for (TestProgram* t : {&b.later, &b.earlier}) {
    Program& p = t->p();
    p.ELEMENT_TABLE.count = 3;
    p.RUN_FLAGS.trace_level = 2;
    UNDO_MERK(p, UNDO_PARAMETER, ElementTable::slot_of_parameter(5), 2);
    UNDO_CLOSE(p);
  }
  EXPECT_NE(b.later.output(), "");
  EXPECT_EQ(b.earlier.output(), "");
}

}  // namespace
}  // namespace tarvo

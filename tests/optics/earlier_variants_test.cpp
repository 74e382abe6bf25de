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
#include "optics/optics_line.h"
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

// A beam line of the engine tests in one build or the other.
struct Line : testing::OpticsLine {
  using OpticsLine::OpticsLine;
  void TestBody() override {}
};

// A multipole with a negative subtype stands for a magnet's attached multipole in the later build
// and does nothing on its own there; the earlier build has no attached multipoles and kicks with
// the order of the subtype's last digit.
TEST(EarlierEngine, MultipoleWithANegativeSubtypeActsWhereItStands) {
  double kick[2] = {};
  int k = 0;
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line line(v);
    line.drift(1000.0);
    line.add(21, 0.0, 0.002, -12);
    line.drift(1000.0);
    line.run();
    kick[k++] = line.R()(2, 1);
  }
  EXPECT_EQ(kick[0], 0.0);
  EXPECT_NEAR(kick[1], 0.002, 1e-12);  // the quadrupole kick of subtype 2
}

// A quadrupole with an attached multipole: the later build cuts it into pieces with the kick
// spread over them, the earlier build applies the quadrupole whole and the multipole in front.
TEST(EarlierEngine, MagnetsAreNeverCutIntoPieces) {
  Matrix6 R[2];
  int k = 0;
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line line(v);
    line.drift(500.0);
    line.add(21, 0.0, 0.002, -2);
    line.quad(0.001, 400.0);
    line.drift(500.0);
    line.run();
    R[k++] = line.R();
  }
  Line whole(BuildVariant::Later);
  whole.drift(500.0);
  whole.add(21, 0.0, 0.002, 2);
  whole.quad(0.001, 400.0);
  whole.drift(500.0);
  whole.run();
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(R[1](i, j), whole.R()(i, j), 1e-12) << i << j;
  EXPECT_GT(std::abs(R[0](1, 2) - R[1](1, 2)), 1e-6);
}

}  // namespace
}  // namespace tarvo

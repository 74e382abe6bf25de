// How a fit typed on the terminal ends: a fit whose weights alone (all below 1) bring chi below the
// threshold says that the targets are not reached and lists each constraint with its value before
// it asks whether to take the fit back; with weights that ask for the targets it converges as
// before. A constraint pushed out of the six rows of the fit table is named.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct FitStop : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& typed) {
    const RunResult r =
        run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nSKIP,'-2D-'\nFIT2\n" + typed + "EXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

TEST_F(FitStop, WeightsBelowOneSayTheTargetsAreNotReachedAndListTheConstraints) {
  // R12 = R34 = 0 at the end of "-2D-" with the last doublet, weight 0.01: chi starts below 0.1.
  const std::string out = run("FSTD,-12,0,0.01\nFSTD,-34,0,0.01\nRECH\n0\n");
  EXPECT_EQ(out.find("congratulations"), std::string::npos) << out;
  EXPECT_TRUE(has_lines(out, " enter command: RECH\n"
                             " --- the weighted deviation is below the threshold only because every weight is below 1;\n"
                             " --- the targets are not reached. Constraint: target / weight, below it the value:\n"
                             "  -3,   4:      0.00000 /     0.010\n"))
      << out;
  EXPECT_TRUE(has_lines(out, "  -1,   2:      0.00000 /     0.010\n")) << out;
  // With weight 1 the same fit converges.
  const std::string weighted = run("FSTD,-12,0,1\nFSTD,-34,0,1\nRECH\n");
  EXPECT_NE(weighted.find(" convergence after "), std::string::npos) << weighted;
  EXPECT_EQ(weighted.find("targets are not reached"), std::string::npos) << weighted;
}

TEST_F(FitStop, ConstraintPushedOutOfTheTableIsNamed) {
  std::string typed;
  for (int k = 0; k < 6; ++k) typed += "FSTD,11,1,1\n";
  const std::string out = run(typed + "FSTD,33,2,1\n");
  EXPECT_TRUE(has_lines(out, " enter command: FSTD,33,2,1\n"
                             " --- warning: the fitting constraint   1,   1 (target  1.0000    ) falls out of the table\n"))
      << out;
}

}  // namespace
}  // namespace tarvo::e2e

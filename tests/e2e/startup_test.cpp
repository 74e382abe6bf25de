// Both deliverables start on the terminal, read their input to the end and end cleanly.
#include <gtest/gtest.h>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(Startup, BothBuildsReadToEndOfInputAndExitCleanly) {
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder folder;
    RunResult r = run_tarvo(binary, {"--terminal"}, "x\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary << "\n" << r.errors;
    r = run_tarvo(binary, {"--terminal"}, "", folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary;
  }
}

TEST(Startup, UnknownOptionIsRefused) {
  ScratchFolder folder;
  RunResult r = run_tarvo(TARVO_BINARY, {"--no-such-option"}, "", folder.path);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.errors.find("unknown option --no-such-option"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::e2e

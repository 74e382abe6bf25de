// Runs of the built program that leave it waiting for clicks in the graphics window: the animated
// phase-space run and the interactive envelope window. When the typed input ends there, the
// program ends as at the end of any input.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(AnimatedRunAndEnvelopeWindowSession, EndOfInputWhileWaitingForAClickEndsCleanly) {
  struct Case {
    const char* name;
    const char* input;
    const char* waits_with;
  };
  const Case cases[] = {
      {"animated run", "LANG,'E'\nSKIP,'-2D-'\nPLAYER,0,1,5,11\n", " click: x y"},
      {"envelope window", "LANG,'E'\nSKIP,'-2D-'\nCURS\n0,100,1\n", " click: x y"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, c.input, folder.path);
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.errors;
    EXPECT_NE(r.output.find(c.waits_with), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << c.name << "\n" << r.output;
  }
}

}  // namespace
}  // namespace tarvo::e2e

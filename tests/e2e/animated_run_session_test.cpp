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

// A line that is no click, typed while the envelope window waits for one, is dropped with a line in
// the dialog language that says so and how the wait ends; the wait goes on.
TEST(AnimatedRunAndEnvelopeWindowSession, LineThatIsNoClickIsDroppedWithALineSayingHowTheWaitEnds) {
  struct Case {
    const char* language;
    const char* dropped;
  };
  const Case cases[] = {
      {"E", " +++ line ignored, a click in the graphics window is expected (x y [1 left, 2 right [4 shift, 8 control]]), "
            "the first icon of the bar ends the wait: AELE,2,2\n"},
      {"D", " +++ Zeile \xC3\xBC" "bergangen, ein Klick ins Graphikfenster wird erwartet (x y [1 links, 2 rechts "
            "[4 Umschalt, 8 Strg]]), das erste Symbol der Leiste beendet das Warten: AELE,2,2\n"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  std::string("LANG,'") + c.language + "'\nSKIP,'-2D-'\nCURS\n0,100,1\nAELE,2,2\n",
                                  folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(occurrences(r.output, c.dropped), 1) << r.output;
    EXPECT_EQ(occurrences(r.output, " click: x y"), 2) << "the wait goes on\n" << r.output;
  }
}

}  // namespace
}  // namespace tarvo::e2e

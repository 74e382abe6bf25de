// A ring session as a macro file, run by the built program on the terminal in both dialog
// languages: a FODO ring of 16 cells typed with the element input, the ring summary, a momentum
// scan, a resonance coefficient, a particle cloud and its phase mixing.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct RingSession : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& language) {
    folder.write("ring.mak", e2e_data("ring_session.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'" + language + "'\n@ring.mak\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

TEST_F(RingSession, InGerman) {
  const std::string out = run("D");
  EXPECT_EQ(occurrences(out, " Cosmx="), 1) << out;
  EXPECT_EQ(occurrences(out, " Chromatizität:    xih ="), 1);
  EXPECT_EQ(occurrences(out, " Closed Orbit:   0.000  0.000000   0.000  0.000000   0.000  0.000000     0"), 1);
  EXPECT_EQ(occurrences(out, "Betrag :   1.0000000   1.0000000   1.0000000   1.0000000"), 1);
  EXPECT_EQ(occurrences(out, "   dp/p        Qh        Qv        gammat   (delta)"), 1);
  EXPECT_EQ(occurrences(out, "\n    0.00000   "), 1);
  EXPECT_EQ(occurrences(out, " -  3*qh + 0*qv =10 - |k|="), 1);
  EXPECT_EQ(occurrences(out, " Wolke (  100) erzeugt: Z="), 1);
  // SYNC in cloud mode mixes the cloud and lists nothing.
  EXPECT_EQ(occurrences(out, " Cosmx="), 1);
  EXPECT_EQ(occurrences(out, "+++"), 0) << out;
}

TEST_F(RingSession, InEnglish) {
  const std::string out = run("E");
  EXPECT_EQ(occurrences(out, " cosmx="), 1) << out;
  EXPECT_EQ(occurrences(out, " chromaticity:     xih ="), 1);
  EXPECT_EQ(occurrences(out, " closed orbit:   0.000  0.000000   0.000  0.000000   0.000  0.000000     0"), 1);
  EXPECT_EQ(occurrences(out, "absolute value :   1.0000000   1.0000000   1.0000000   1.0000000"), 1);
  EXPECT_EQ(occurrences(out, "   dp/p        Qh        Qv        gammat   (delta)"), 1);
  EXPECT_EQ(occurrences(out, "\n    0.00000   "), 1);
  EXPECT_EQ(occurrences(out, " -  3*qh + 0*qv =10 - |k|="), 1);
  EXPECT_EQ(occurrences(out, " Wolke (  100) erzeugt: Z="), 1);
  // SYNC in cloud mode mixes the cloud and lists nothing.
  EXPECT_EQ(occurrences(out, " cosmx="), 1);
  EXPECT_EQ(occurrences(out, "+++"), 0) << out;
}

}  // namespace
}  // namespace tarvo::e2e

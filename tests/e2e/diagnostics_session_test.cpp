// A diagnostics session as a macro file, run by the built program on the terminal in both dialog
// languages: a FODO ring with steerers and monitors, a bump, monitor readings with the start-ray
// correction and the steerer fit, the orbit error budget, the acceptance and the acceptance ellipse;
// then the alignment study of a straight line, whose corner points, written as KELE lines to the
// protocol file, set the misalignments again when a later session replays them, and whose corner
// point trajectories are drawn uncorrected and corrected.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// The straight line of the alignment study in the session's macro.
const std::string line =
    "DELE,1,1000\nINPU,'SA',0,21,1,0,0\n'D',0,2,1,1000,0\n'SB',0,21,1,0,0\n'D',0,2,1,800,0\n'H1',0,19,0,0,0\n"
    "'D',0,2,1,1500,0\n'H2',0,19,0,0,0\n'D',0,2,1,2000,0\n*\n";

struct DiagnosticsSession : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& language) {
    folder.write("diag.mak", e2e_data("diagnostics_session.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'" + language + "'\n@diag.mak\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
  static void common(const std::string& out) {
    EXPECT_EQ(occurrences(out, " --- defbump=  1"), 1) << out;
    EXPECT_EQ(occurrences(out, " --- defbump=  0"), 1);
    EXPECT_EQ(occurrences(out, "  1) Ort=M0"), 2);  // BUMP lists the bumps, and so does DEFBUMP without arguments
    EXPECT_EQ(occurrences(out, " Mode= 1 Steerer: S0       S1       S3"), 2);
    EXPECT_EQ(occurrences(out, " Closed-Orbit-Störung durch folgende Feld- und Justierfehler:"), 1);
    EXPECT_EQ(occurrences(out, " +++ Fehler: Akzeptanzfläche verschwindet"), 0);
    EXPECT_EQ(occurrences(out, " +++ error: acceptance area vanishes"), 0);
    EXPECT_EQ(occurrences(out, "Internal Error: PAKZ"), 0) << "the acceptance is drawn";
    EXPECT_EQ(occurrences(out, "PELL"), 0);  // ALIGN 1 1 draws its polygon windows
    EXPECT_EQ(occurrences(out, "JUPENV"), 0);  // ALIGN 1 2 and 1 3 draw the corner-point trajectories
    EXPECT_EQ(occurrences(out, "Internal Error"), 0);
    for (const char* done : {"SPOS", "KPOS", "DEFBUMP", "BUMP", "MISAL", "PAKZ", "KAKZ", "ALIGN"}) {
      EXPECT_EQ(occurrences(out, std::string("\"") + done + "\" ist in diesem Programmstand"), 0) << done;
      EXPECT_EQ(occurrences(out, std::string("\"") + done + "\" is not available yet"), 0) << done;
    }
  }
};

TEST_F(DiagnosticsSession, InGerman) {
  const std::string out = run("D");
  common(out);
  EXPECT_EQ(occurrences(out, " woanders ist es entsprechend harmloser."), 1);
  EXPECT_EQ(occurrences(out, " +++ Fehler: keine Justierfehler gefunden"), 1);  // ALIGN 2 1: no vertical misalignment
}

TEST_F(DiagnosticsSession, InEnglish) {
  const std::string out = run("E");
  common(out);
  EXPECT_EQ(occurrences(out, " they will be smaller anywhere else"), 1);
  EXPECT_EQ(occurrences(out, " +++ error: no misalignments found"), 1);

  // The first corner point of the horizontal polygon, replayed on the same line.
  std::ifstream in(folder.path / "prot", std::ios::binary);
  const std::string prot{std::istreambuf_iterator<char>(in), {}};
  const std::size_t from = prot.find(" kele ! Punkt   1"), to = prot.find(" * ! Punkt   1");
  ASSERT_NE(from, std::string::npos) << prot;
  ASSERT_NE(to, std::string::npos);
  EXPECT_NE(prot.find(" jupol (  1)"), std::string::npos);
  EXPECT_NE(prot.find(" kele ! Punkt   4"), std::string::npos);
  EXPECT_EQ(prot.find(" kele ! Punkt   5"), std::string::npos);  // two misalignments: four corner points
  const std::string block = prot.substr(from, prot.find('\n', to) - from + 1);
  const double x1 = block.find("    5,4, 1.0000000") != std::string::npos ? 1.0 : -1.0;
  const double a2 = block.find(", ,5, 0.0020000") != std::string::npos ? 0.002 : -0.002;
  ScratchFolder replay;
  replay.write("line.mak", line);
  replay.write("point.mak", block);
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\n@line.mak\n@point.mak\nAELE,5,7\nEXIT\n", replay.path);
  char h1[64], h2[64];
  std::snprintf(h1, sizeof h1, "    5: H1         0 19  0 %11.4f", x1);
  std::snprintf(h2, sizeof h2, "    7: H2         0 19  0 %11.4f %16.10f", 0.0, a2);
  EXPECT_NE(r.output.find(h1), std::string::npos) << h1 << "\n" << r.output;
  EXPECT_NE(r.output.find(h2), std::string::npos) << h2;
}

// A start ray of dp/p −1, and a separate particle made from it (the nonsense beam of a random
// session), leave the engine nothing to compute: PAKZ says so once and gives no acceptance, and
// the program reads the next line (it once repeated the engine's refusal without end).
TEST(AcceptanceSession, ANonsenseBeamGivesNoAcceptanceAndTheSessionGoesOn) {
  struct Case {
    const char* input;
    const char* refusal;
  };
  const Case cases[] = {{"SOLB,0,0,0,0,0,-1\n", "dp/p der Startbahn ist -1 oder kleiner"},
                        {"PREL\nSOLB,0,0,0,0,0,-1\n", "kein Strahlteilchen definiert"}};
  for (const Case& c : cases) {
    ScratchFolder folder;
    const RunResult r = run_tarvo_killed(TARVO_BINARY, {"--terminal"}, std::string("LANG,'D'\n") + c.input + "PAKZ\nAELE,2,2\n",
                                         folder.path, "    2: QF1");
    EXPECT_EQ(occurrences(r.output, " +++ Fehler: die Rechnung brach ab, keine Akzeptanz berechnet"), 1) << r.output;
    // PAKZ's own lines: the envelope window of the start reports the refusal again at each refresh.
    const std::size_t pakz = r.output.find("PAKZ\n");
    ASSERT_NE(pakz, std::string::npos) << r.output;
    const std::string own = r.output.substr(pakz, r.output.find("keine Akzeptanz berechnet", pakz) - pakz);
    EXPECT_EQ(occurrences(own, c.refusal), 1) << r.output;
  }
}

}  // namespace
}  // namespace tarvo::e2e

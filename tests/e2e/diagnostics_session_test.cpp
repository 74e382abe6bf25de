// A diagnostics session as a macro file, run by the built program on the terminal in both dialog
// languages: a FODO ring with steerers and monitors, a bump, monitor readings with the start-ray
// correction and the steerer fit, the orbit error budget, the acceptance and the acceptance ellipse.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

std::string data(const std::string& name) {
  std::ifstream in(std::string(TARVO_E2E_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct DiagnosticsSession : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& language) {
    folder.write("diag.mak", data("diagnostics_session.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'" + language + "'\n@diag.mak\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
  static int count(const std::string& out, const std::string& piece) {
    int n = 0;
    for (std::size_t at = out.find(piece); at != std::string::npos; at = out.find(piece, at + 1)) ++n;
    return n;
  }
  static void common(const std::string& out) {
    EXPECT_EQ(count(out, " --- defbump=  1"), 1) << out;
    EXPECT_EQ(count(out, " --- defbump=  0"), 1);
    EXPECT_EQ(count(out, "  1) Ort=M0"), 2);  // BUMP lists the bumps, and so does DEFBUMP without arguments
    EXPECT_EQ(count(out, " Mode= 1 Steerer: S0       S1       S3"), 2);
    EXPECT_EQ(count(out, " Closed-Orbit-Störung durch folgende Feld- und Justierfehler:"), 1);
    EXPECT_EQ(count(out, " +++ Fehler: Akzeptanzfläche verschwindet"), 0);
    EXPECT_EQ(count(out, " +++ error: acceptance area vanishes"), 0);
    EXPECT_EQ(count(out, "Internal Error: PAKZ"), 0) << "the acceptance is drawn";
    for (const char* done : {"SPOS", "KPOS", "DEFBUMP", "BUMP", "MISAL", "PAKZ", "KAKZ"}) {
      EXPECT_EQ(count(out, std::string("\"") + done + "\" ist in diesem Programmstand"), 0) << done;
      EXPECT_EQ(count(out, std::string("\"") + done + "\" is not available yet"), 0) << done;
    }
  }
};

TEST_F(DiagnosticsSession, InGerman) {
  const std::string out = run("D");
  common(out);
  EXPECT_EQ(count(out, " woanders ist es entsprechend harmloser."), 1);
  EXPECT_EQ(count(out, "\"ALIGN\" ist in diesem Programmstand noch nicht verfügbar"), 1);
}

TEST_F(DiagnosticsSession, InEnglish) {
  const std::string out = run("E");
  common(out);
  EXPECT_EQ(count(out, " they will be smaller anywhere else"), 1);
  EXPECT_EQ(count(out, "\"ALIGN\" is not available yet"), 1);
}

}  // namespace
}  // namespace tarvo::e2e

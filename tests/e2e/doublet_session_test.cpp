// A physicist's session as a macro file, run by the built program on the terminal in both dialog
// languages: carbon 12 (6+) at 40 MeV/u, new emittances, the doublet line of the example "-2D-"
// typed with the element input, the element and envelope listings, the fit of R12 = R34 = 0 with
// the standard constraints and variables, its undo, the fit stored as a procedure and replayed.
// The command window's text between the macro call and the next prompt is compared as a whole;
// lines of routines that later work builds (" Internal Error: ... not available yet") are left out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// The output from the line after `from` up to the line that begins with `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return "<no \"" + from + "\">";
  const std::size_t start = a + from.size();
  const std::size_t b = text.find("\n" + to, start);
  if (b == std::string::npos) return text.substr(start);
  return text.substr(start, b + 1 - start);
}

struct DoubletSession : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& language) {
    folder.write("session.mak", e2e_data("doublet_session.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'" + language + "'\n@session.mak\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

TEST_F(DoubletSession, InEnglish) {
  const std::string out = run("E");
  EXPECT_EQ(between(out, " Makro file: \"session.mak\"\n", " enter command: EXIT"), e2e_data("doublet_session_english.txt"));
}

TEST_F(DoubletSession, InGerman) {
  const std::string out = run("D");
  EXPECT_EQ(between(out, " Makro-File: \"session.mak\"\n", " Gib Anweisungen: EXIT"), e2e_data("doublet_session_german.txt"));
}

}  // namespace
}  // namespace tarvo::e2e

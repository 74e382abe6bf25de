// Every keyword of the command table typed into both binaries, alone, as the first statement after
// the language: none is refused as unknown (but the two the earlier build does not have) and none
// reports that it is not available in this build.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// The keywords of the delivered command table, read from its source.
std::vector<std::string> keywords() {
  std::ifstream in(std::string(TARVO_E2E_DATA) + "/../../../src/interp/command_table_data.cpp");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::vector<std::string> found;
  const std::regex entry(R"(\{\d+, \"([^\"]+)\", \d)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

std::string complaint(const std::string& output, const std::string& keyword) {
  for (const char* refusal : {"not available yet", "noch nicht verf", "not set up in this program", "nicht eingerichtet", "ist eine unbekannte Anweisung"})
    if (output.find(refusal) != std::string::npos) return keyword + ": " + refusal;
  return "";
}

TEST(Keywords, EveryKeywordOfBothBuildsIsBuilt) {
  const std::vector<std::string> all = keywords();
  ASSERT_GT(all.size(), 160u);
  const std::set<std::string> not_in_earlier{"EXIT", "MKOMP"};
  for (const auto& [binary, earlier] : {std::pair{TARVO_BINARY, false}, std::pair{TARVO_2011_BINARY, true}}) {
    for (const std::string& keyword : all) {
      ScratchFolder folder;
      const RunResult r = run_tarvo(binary, {"--terminal"}, "LANG,'D'\n" + keyword + "\n", folder.path);
      EXPECT_EQ(r.exit_code, 0) << keyword << (earlier ? " (2011)" : "") << r.errors;
      const std::string problem = complaint(r.output, keyword);
      if (earlier && not_in_earlier.count(keyword) != 0) {
        EXPECT_NE(r.output.find("ist eine unbekannte Anweisung"), std::string::npos) << keyword;
      } else {
        EXPECT_EQ(problem, "") << (earlier ? "tarvo-2011 " : "tarvo ") << r.output.substr(0, 3000);
      }
    }
  }
}

}  // namespace
}  // namespace tarvo::e2e

// Rows of the earlier build's checklist run on both binaries: the HTML page of the exchange file
// (letter "H") with the imported texts escaped, and the test numbers the earlier build does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct EarlierBuild : ::testing::Test {
  ScratchFolder folder;
  RunResult run(const char* binary, const std::string& input) {
    RunResult r = run_tarvo(binary, {"--terminal"}, input, folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r;
  }
};

std::string checked_by_xmllint(const std::filesystem::path& page, int& status) {
  const std::string command = "xmllint --html --noout '" + page.string() + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[512];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = pclose(pipe);
  return out;
}

TEST_F(EarlierBuild, HtmlPageOfTheImportedExchangeFileEscapesItsTexts) {
  run(TARVO_2011_BINARY, "LANG,'D'\nSKIP,'-2D-'\nEXPORT,'a.jix','M'\nEXIT\n");
  std::string jix = folder.read("a.jix");
  const std::size_t label = jix.find("   QF1     ");
  ASSERT_NE(label, std::string::npos) << jix;
  jix.replace(label + 3, 8, "<b>QF1& ");
  folder.write("a.jix", jix);

  run(TARVO_2011_BINARY, "LANG,'D'\nIMPORT,'a.jix','M'\nEXPORT,'x.html','H'\nEXIT\n");
  const std::string page = folder.read("x.html");
  ASSERT_NE(page.find("<h1>Jix-File</h1>"), std::string::npos) << page.substr(0, 500);
  EXPECT_NE(page.find("<td>&lt;b&gt;QF1&amp; </td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>QF1"), std::string::npos);
  int status = -1;
  const std::string complaints = checked_by_xmllint(folder.path / "x.html", status);
  EXPECT_EQ(status, 0) << complaints;
  EXPECT_EQ(complaints, "");
}

TEST_F(EarlierBuild, TestNumbersBeyondTheEarlierTable) {
  const RunResult earlier = run(TARVO_2011_BINARY, "LANG,'D'\ntest,23\ntest,24,1\ntest,25\nEXIT\n");
  EXPECT_EQ(earlier.output.find("WOZ_NJU"), std::string::npos) << earlier.output;
  EXPECT_EQ(earlier.output.find("gammat"), std::string::npos);
  const RunResult later = run(TARVO_BINARY, "LANG,'D'\nDELE,1,1000\ntest,25\nEXIT\n");
  EXPECT_NE(later.output.find(" +++ gammat ist unberechenbar!"), std::string::npos) << later.output;
}

}  // namespace
}  // namespace tarvo::e2e

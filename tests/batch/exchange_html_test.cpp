// The earlier build's HTML page of the exchange file: rows of the element section only, texts of
// the file escaped, and a page that an HTML reader accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "batch/exchange_html.h"
#include "platform/fio/unit_table.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

int occurrences(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const std::string FORMAT = "(3X,A,3I4,F12.4,F17.10,F10.2,F10.2,I4,2x,a8)";

// One element line; the first parameter is given as its 12-column text.
std::string element_line(const std::string& name, int type, const char* p1) {
  char text[128];
  std::snprintf(text, sizeof text, "   %-8s%4d%4d%4d%12s%17.10f%10.2f%10.2f%4d  %-8s", name.c_str(), 0, type, 3, p1,
                0.0, 0.0, 0.0, 0, "");
  return text;
}

TEST(ExchangeHtml, ElementRowsWithEscapedNamesInAValidPage) {
  TestProgram t;
  Program& p = t.p();
  ImportTextBuffer& b = p.IMPORT_STATE.text;
  b.lines = {"$TITEL", "  a drift <i>", "$ELEMENTE           " + FORMAT, element_line("<b>&\"x", 2, "1500.0000"),
             "! a comment", element_line("Q1", 3, "100000000.0"), "$STRAHL", element_line("LATER", 2, "1.0000"), "$$ENDE"};
  b.count = static_cast<int>(b.lines.size());
  fio::OpenOptions o;
  o.file = t.dir.file("x.html");
  o.status = fio::FileStatus::Replace;
  ASSERT_EQ(p.units.open(40, o), 0);
  EXPORTHTML(p, 40);
  p.units.close(40);
  const std::string page = t.dir.read("x.html");

  EXPECT_EQ(page.substr(0, 14), "<html>\n<head>\n");
  EXPECT_NE(page.find("<td>&lt;b&gt;&amp;&quot;x  </td>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("\"x  "), std::string::npos);  // no quote of the file closes an attribute
  // The fixed demo link of every row stays as it is.
  EXPECT_EQ(occurrences(page, "<td><a class=\"square\" href=\"javascript:alert('ha\\nllo')\" "), 2) << page;
  EXPECT_NE(page.find("title=\"Drift Space" + std::string(64 - 11, ' ') + "\"> "), std::string::npos);
  EXPECT_NE(page.find("background-color: #ffffff" + std::string(32 - 7, ' ') + ";"), std::string::npos);
  EXPECT_NE(page.find("\n   1500.00\n " + std::string("mm") + std::string(14, ' ') + "</a></td>"), std::string::npos);
  EXPECT_NE(page.find("\n**********\n"), std::string::npos);  // 10^8 does not fit F10.2
  EXPECT_EQ(page.find("LATER"), std::string::npos);          // after the element section
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 28 + 2 * 26 + 4);

  const std::string command = "xmllint --html --noout '" + t.dir.file("x.html") + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string complaints;
  char buffer[512];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) complaints.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << complaints;
  EXPECT_EQ(complaints, "");
}

TEST(ExchangeHtml, NoStoredFileGivesAnEmptyTable) {
  TestProgram t;
  fio::OpenOptions o;
  o.file = t.dir.file("e.html");
  o.status = fio::FileStatus::Replace;
  ASSERT_EQ(t.p().units.open(40, o), 0);
  EXPORTHTML(t.p(), 40);
  t.p().units.close(40);
  const std::string page = t.dir.read("e.html");
  EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 32);
}

}  // namespace
}  // namespace tarvo

// The tab warning and the read-error line of the readers of foreign text files.
#include "exchange/text_line_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "interp/language.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Language 'E' gives English messages; the read-error test later switches to 'D'.
struct TextLineReports : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  TextLineReports() { select_language(p, 'E'); }
};

TEST_F(TextLineReports, TabWarningShowsTheLineAndGivesThePosition) {
  EXPECT_EQ(TABU(p, "no tab here     "), 0);
  EXPECT_EQ(t.output(), "");
  // The tab is the sixth character of "quad1\t 0.5", so positions count from 1, and the echoed
  // line drops its trailing blanks.
  EXPECT_EQ(TABU(p, "quad1\t 0.5      "), 6);
  EXPECT_EQ(t.output(), " +++ warning: the following input line contains \"tab\" :\n quad1\t 0.5\n");
  // Trailing blanks do not count toward the length: a 99-character line shows whole, but a 100th
  // non-blank character cuts the echo to 95 characters plus " ...".
  const std::string line99 = "\t" + std::string(98, 'a');
  t.out.str("");
  TABU(p, line99 + std::string(20, ' '));
  EXPECT_EQ(t.output().substr(t.output().find('\n') + 1), " " + line99 + "\n");
  t.out.str("");
  TABU(p, line99 + "b");
  EXPECT_EQ(t.output().substr(t.output().find('\n') + 1), " " + line99.substr(0, 95) + " ...\n");
}

TEST_F(TextLineReports, ReadErrorLineCutsLongLinesAndFollowsTheLanguage) {
  LESEFEHLER(p, 12, "abc     ", 3);
  EXPECT_EQ(t.output(), " +++ error in line   12: abc\n");
  const std::string long_line(100, 'x');
  t.out.str("");
  LESEFEHLER(p, 1, long_line, 78);
  EXPECT_EQ(t.output(), " +++ error in line    1: " + std::string(78, 'x') + "\n");
  t.out.str("");
  // At 79 characters the shown text becomes 74 characters plus " ...", so the line is still 78
  // wide.
  LESEFEHLER(p, 1, long_line, 79);
  EXPECT_EQ(t.output(), " +++ error in line    1: " + std::string(74, 'x') + " ...\n");
  select_language(p, 'D');
  t.out.str("");
  LESEFEHLER(p, 123456, "abc", 0);
  EXPECT_EQ(t.output(), " +++ Fehler in Zeile*****:\n");
}

}  // namespace
}  // namespace tarvo

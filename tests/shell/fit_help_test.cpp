// The help of FSTD against what FSTD does: each standard type with the two quantities it enters,
// taken from the rows that FSTD fills for it, and the second and third values named by the field
// of the fit table they land in, in both languages.
#include <gtest/gtest.h>

#include <string>

#include "interp/help_file.h"
#include "interp/language.h"
#include "online/start_hook.h"
#include "program/program.h"
#include "ring/fit_table.h"
#include "shell/manuals.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

std::string source_file(char letter) { return std::string(TARVO_HELP_SOURCES) + "/help_" + letter + ".inp"; }

// The lines of a help text as one line, each line's blanks at both ends taken off.
std::string joined(const HelpText& h) {
  std::string text;
  for (const std::string& line : h.lines) {
    const std::size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a == std::string::npos) continue;
    text += (text.empty() ? "" : " ") + line.substr(a, b - a + 1);
  }
  return text;
}

// The help's name of the fit quantity (i, j) of a row: σij of the beam matrix, Rij of the transfer
// matrix, the traces of the transfer matrix's blocks.
std::string quantity(int i, int j) {
  if (i == -12 && j == 12) return "R11+R22";
  if (i == -34 && j == 34) return "R33+R44";
  if (i < 0) return "R" + std::to_string(-i) + std::to_string(j);
  return "sigma" + std::to_string(i) + std::to_string(j);
}

struct FitHelp : ::testing::TestWithParam<char> {
  testing::TestProgram t;
  Program& p = t.p();
  void SetUp() override {
    INITIALSETTINGS(p);
    select_language(p, GetParam());
    ASSERT_EQ(rebuild_help_file(p, source_file(GetParam()), t.dir.file(std::string("help_") + GetParam() + ".dat")), 0);
  }
};

TEST_P(FitHelp, FstdNamesTheQuantitiesOfEachTypeAndCallsItsThirdValueAWeight) {
  const bool german = GetParam() == 'D';
  const int FSTD_COMMAND = 30;
  const std::string purpose = joined(collect_help(p, FSTD_COMMAND, 1));
  FitConstraints& f = p.FIT_CONSTRAINTS;
  for (int type = 1; type <= 10; ++type) {
    f = FitConstraints{};
    ASSERT_EQ(FSTD(p, type, 1.0, 2.0), 0);
    const FitRow &a = f.row[1], &b = f.row[2];
    std::string named;
    if (a.CODE_J == 7 || a.CODE_J == -7) {
      // The beam edges: upper (j = 7) or lower (j = −7), in x (i = 1) and y (i = 3).
      ASSERT_EQ(a.CODE_J, b.CODE_J);
      ASSERT_EQ(a.CODE_I, 1);
      ASSERT_EQ(b.CODE_I, 3);
      const std::string edge = a.CODE_J > 0 ? (german ? "obere" : "upper") : (german ? "untere" : "lower");
      named = edge + (german ? " Strahlkante in x und y" : " beam edge in x and y");
    } else {
      named = quantity(a.CODE_I, a.CODE_J) + (german ? " und " : " and ") + quantity(b.CODE_I, b.CODE_J);
    }
    EXPECT_NE(purpose.find(std::to_string(type) + " " + named), std::string::npos) << type << ": " << named << "\n" << purpose;
  }
  // A matrix code: the second value becomes the row's target, the third its weight.
  f = FitConstraints{};
  ASSERT_EQ(FSTD(p, 25, 0.5, 2.0), 0);
  ASSERT_EQ(f.TARGET[1], 0.5);
  ASSERT_EQ(f.WEIGHT[1], 2.0);
  const HelpText inputs = collect_help(p, FSTD_COMMAND, 2);
  std::string second, third;
  for (const std::string& line : inputs.lines) {
    if (line.rfind("  2  ", 0) == 0) second = line;
    if (line.rfind("  3  ", 0) == 0) third = line;
  }
  EXPECT_EQ(second.rfind(german ? "  2  Sollwert" : "  2  target", 0), 0u) << second;
  EXPECT_EQ(third.rfind(german ? "  3  Gewicht" : "  3  weight", 0), 0u) << third;
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FitHelp, ::testing::Values('D', 'E'));

}  // namespace
}  // namespace tarvo

// The helpers the macro call relies on: file-name substitution, the remembered folder, the path
// report line; and the reader constants taken from each language.
#include <gtest/gtest.h>

#include "interp/command_reader.h"
#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

// AMPER replaces each '&' in the name with the current system name and returns how many it
// replaced. It adds the extension only when the name has no dot after its last separator and does
// not end in a separator.
TEST(FileNames, AmpersandAndExtension) {
  TestProgram t;
  Program& p = t.p();
  std::string system = "TEST";
  // The hook reads `system` by reference, so the reassignment further down changes what AMPER sees
  // without installing a new hook.
  p.READER_STATE.hooks.current_system = [&](const Program&) { return system; };
  struct Case {
    const char* name;
    const char* out;
    int replaced;
  };
  // Worked cases: "x.d/plot" still gets ".mak" because its dot lies in the folder part. "Makros\\"
  // ends in a separator and gets nothing. "&&x  " loses its trailing blanks and counts two
  // replacements. An all-blank name still yields ".mak".
  const Case cases[] = {
      {"&-optik", "TEST-optik.mak", 1}, {"run.txt", "run.txt", 0},     {"&\\run", "TEST\\run.mak", 1},
      {"x.d/plot", "x.d/plot.mak", 0},  {"Makros\\", "Makros\\", 0},  {"a]b", "a]b", 0},
      {"   ", ".mak", 0},               {"&&x  ", "TESTTESTx.mak", 2},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(AMPER(p, c.name, out, "mak"), c.replaced) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  // An all-blank system name still counts as one replacement and leaves a single blank in place of
  // the '&'.
  system = "    ";
  std::string out;
  EXPECT_EQ(AMPER(p, "&x", out, "mak"), 1);
  EXPECT_EQ(out, " x.mak");
}

TEST(FileNames, SeparatorsAndTheRememberedFolder) {
  // LBS gives the 1-based position of the last separator of either kind: the backslash in "a/b\\c"
  // is the fourth character. It gives 0 when there is none and -1 for a name containing ']'.
  EXPECT_EQ(LBS("a/b\\c"), 4);
  EXPECT_EQ(LBS("abc"), 0);
  EXPECT_EQ(LBS("x]\\y"), -1);

  TestProgram t;
  Program& p = t.p();
  p.program_folder = "/prog";
  std::string out = "unchanged";
  // INQ_FILE_SPLIT returns 0 when the name is used as given and 2 when a name ending in a
  // separator is remembered as the folder. It returns 1 when the remembered folder was put in
  // front, and 3 when the name is refused and `out` is left as it was.
  EXPECT_EQ(INQ_FILE_SPLIT(p, "b.dat", out), 0);
  EXPECT_EQ(out, "b.dat");
  EXPECT_EQ(INQ_FILE_SPLIT(p, "C:\\data\\", out), 2);
  EXPECT_EQ(INQ_FILE_SPLIT(p, "b.dat", out), 1);
  EXPECT_EQ(out, "C:\\data\\b.dat");
  // A single leading backslash does not count as absolute, so the folder is prefixed and the
  // backslash is doubled.
  EXPECT_EQ(INQ_FILE_SPLIT(p, "\\x\\b.dat", out), 1);
  EXPECT_EQ(out, "C:\\data\\\\x\\b.dat");
  for (const char* absolute : {"C:\\x\\b.dat", "\\\\server\\b.dat", "/tmp/b.dat"}) {
    EXPECT_EQ(INQ_FILE_SPLIT(p, absolute, out), 0);
    EXPECT_EQ(out, absolute);
  }
  out = "kept";
  EXPECT_EQ(INQ_FILE_SPLIT(p, "a]b", out), 3);
  EXPECT_EQ(out, "kept");
  // A relative folder is stored under program_folder: "/prog" plus "/" plus "data/" gives the 11
  // characters reported in n.
  EXPECT_EQ(INQ_FILE_SPLIT(p, "data/", out), 2);
  std::string folder;
  int n = 0;
  EXPECT_EQ(INQ_FILE_GETDIR(p, folder, n), 1);
  EXPECT_EQ(folder, "/prog/data/");
  EXPECT_EQ(n, 11);
  // A bare "/" leaves no folder remembered afterwards.
  EXPECT_EQ(INQ_FILE_SPLIT(p, "/", out), 2);
  EXPECT_EQ(INQ_FILE_GETDIR(p, folder, n), 0);
  INQ_FILE_SETDIR(p, "/m/", 3);
  EXPECT_EQ(INQ_FILE_GETDIR(p, folder, n), 1);
  INQ_FILE_SETDIR(p, "/other/", 0);  // n = 0 changes nothing
  EXPECT_EQ(INQ_FILE_GETDIR(p, folder, n), 1);
  EXPECT_EQ(folder, "/m/");
  INQ_FILE_SETDIR(p, " x", 2);  // a leading blank forgets the folder
  EXPECT_EQ(INQ_FILE_GETDIR(p, folder, n), 0);
  EXPECT_EQ(n, 0);
}

TEST(FileNames, PathLinesAreShortenedAtTheFrontAndUseForwardSlashes) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  // " Makro-Pfad: \"" is 14 characters, so 14 plus 85 plus the closing quote fills exactly 100.
  const std::string path85 = "C:\\" + std::string(82, 'a');
  EXPECT_EQ(PF_PROT(p, 298, "Makro", path85, -1), 0);
  EXPECT_EQ(used_part(p.LINE_BUFFER.line(1)), " Makro-Pfad: \"C:/" + std::string(82, 'a') + "\"");
  // One character more does not fit, so the front is cut and marked with "...": 14 + 3 + 81 + "b"
  // + quote again makes 100. Code 299 prints "File" where 298 printed "Pfad".
  const std::string path86 = path85 + "b";
  PF_PROT(p, 299, "Makro", path86, 1);
  const std::string line(used_part(p.LINE_BUFFER.line(1)));
  EXPECT_EQ(line.size(), 100u);
  EXPECT_EQ(line, " Makro-File: \"..." + std::string(81, 'a') + "b\"");
  select_language(p, 'E');
  PF_PROT(p, 298, "Export", "d\\x", 1);
  EXPECT_EQ(used_part(p.LINE_BUFFER.line(1)), " Export path: \"d/x\"");
  // The earlier build keeps the backslash.
  TestProgram earlier("", BuildVariant::Earlier);
  select_language(earlier.p(), 'E');
  PF_PROT(earlier.p(), 298, "Export", "d\\x", 1);
  EXPECT_EQ(used_part(earlier.p().LINE_BUFFER.line(1)), " Export path: \"d\\x\"");
}

TEST(ReaderConstants, TakenFromTheCurrentLanguage) {
  TestProgram t;
  Program& p = t.p();
  select_language(p, 'D');
  // GETANW_SEEK copies the lengths from the language selected at call time, so it must run again
  // after each switch before the new values are read.
  GETANW_SEEK(p, 0);
  const ReaderState& s = p.READER_STATE;
  EXPECT_EQ(s.slot_count, 200);
  EXPECT_EQ(s.statement_prompt_length, 16);
  EXPECT_EQ(s.question_literal_length, 48);
  EXPECT_EQ(s.no_keyword_literal_length, 45);
  EXPECT_EQ(s.ambiguous_literal_length, 46);
  EXPECT_EQ(s.explanation_prompt_length, 59);
  select_language(p, 'E');
  GETANW_SEEK(p, 0);
  EXPECT_EQ(s.statement_prompt_length, 14);
  EXPECT_EQ(s.question_literal_length, 35);
  EXPECT_EQ(s.no_keyword_literal_length, 36);
  EXPECT_EQ(s.ambiguous_literal_length, 39);
  EXPECT_EQ(s.explanation_prompt_length, 62);
}

TEST(PathNames, FoldersSwitchWhileADialogMacroRuns) {
  TestProgram t;
  Program& p = t.p();
  // Slot 17 is left empty, so restoring later shows whether each of the three slots is put back on
  // its own.
  p.PATH_NAMES.slot[16] = "e/";
  p.PATH_NAMES.slot[18] = "m/";
  BOX_MAKRO(p, 2, " ");  // nothing saved: nothing restored
  EXPECT_EQ(p.PATH_NAMES.slot[16].trimmed(), "e/");
  BOX_MAKRO(p, 1, "/pick/");
  for (int k = 16; k <= 18; ++k) EXPECT_EQ(p.PATH_NAMES.slot[k].trimmed(), "/pick/");
  BOX_MAKRO(p, 2, " ");
  EXPECT_EQ(p.PATH_NAMES.slot[16].trimmed(), "e/");
  EXPECT_EQ(p.PATH_NAMES.slot[17].trimmed(), "");
  EXPECT_EQ(p.PATH_NAMES.slot[18].trimmed(), "m/");
}

}  // namespace
}  // namespace tarvo

// Macro files through the command reader: "@" calls, nesting, the directives "$off", "$on" and
// "$skip", missing files, the macro folder, dialogs asked from macro lines, and the replay log.
#include <gtest/gtest.h>

#include "interp/command_reader.h"
#include "interp/path_names.h"
#include "platform/fio/unit_table.h"
#include "reader_driver.h"

namespace tarvo {
namespace {

using testing::ReaderDriver;

constexpr int KELE = 1, KSOL = 2, AKOP = 5, AELE = 7, AENV = 8;

const char* const kCannotOpen = "+++ Fehler: File ging nicht zu öffnen; rostig oder was?";

class Macros : public ::testing::Test {
protected:
  std::unique_ptr<ReaderDriver> d;
  std::string dir;

  // A driver whose typed lines are `typed`; "%" in them stands for the scratch folder.
  void start(std::string typed) {
    d = std::make_unique<ReaderDriver>("");
    dir = d->t.dir.path.string();
    for (std::size_t at = typed.find('%'); at != std::string::npos; at = typed.find('%'))
      typed.replace(at, 1, dir);
    d->t.in.str(typed);
  }
  void file(const std::string& name, const std::string& content) { d->t.dir.write(name, content); }
  int next() { return d->next_command(); }
};

TEST_F(Macros, DirectivesSkipLinesAndEndTheFile) {
  start("@%/m;AKOP\nAELE\n");
  file("m.mak", "kele,1,4,0.5\n$off\naele\n$on\naenv\n$OFF\n$skip\nakop\n");
  EXPECT_EQ(d->next_command_with_arguments(), KELE);
  EXPECT_EQ(d->value(3), 0.5);
  EXPECT_EQ(next(), AENV);
  // Directives are lower case only: $OFF is an ordinary statement.
  EXPECT_EQ(next(), AKOP);  // from the calling line, after "$skip" ended the file
  EXPECT_EQ(d->count("+++ Fehler: \"$OFF\" ist eine unbekannte Anweisung"), 1) << d->output();
  EXPECT_EQ(d->count(" Makro-File: \"" + dir + "/m.mak\""), 1) << d->output();
  EXPECT_EQ(next(), AELE) << d->output();
  EXPECT_EQ(d->count(" Gib Anweisungen: "), 2);  // macro lines bring no prompt
}

TEST_F(Macros, SkipInsideAnOffBlockStillEndsTheFileAndDirectivesMatchTheirStart) {
  start("@%/a.mak\n@%/b.mak\n");
  file("a.mak", "akop\n$off\n$skip\naele\n");
  file("b.mak", "$offline\naele\n$online\naenv\n$skipping\nakop\n");
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(next(), AENV);  // a.mak ended at "$skip"; b.mak skipped its AELE
  EXPECT_EQ(next(), -1);    // b.mak ended at "$skipping"
}

TEST_F(Macros, NestedFilesRunBeforeTheRestOfTheCallingLine) {
  start("@%/a.mak;KELE,1,4,0.5\n");
  file("a.mak", "akop\n@" + dir + "/b.mak\naenv\n");
  file("b.mak", "aele\n");
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(next(), AELE);
  EXPECT_EQ(next(), AENV);
  EXPECT_EQ(d->next_command_with_arguments(), KELE);
  EXPECT_EQ(d->value(2), 4);
  EXPECT_EQ(d->p.READER_STATE.input_unit, KEYBOARD_UNIT);
}

TEST_F(Macros, MissingFileIsReportedAndTheLineGoesOn) {
  start("@%/missing.mak;AKOP\n");
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(d->count(kCannotOpen), 1) << d->output();
  EXPECT_EQ(d->p.READER_STATE.level, 1);
}

// The eighth nested call ends the whole chain at once, with one message: a file that calls itself
// on several lines would otherwise have every level call again as it unwinds (11 lines: 11^7 runs).
TEST_F(Macros, ACallPastSevenLevelsEndsTheWholeChainOnce) {
  for (const int calls : {1, 11}) {
    SCOPED_TRACE(calls);
    start("@%/self.mak;AENV\nAELE\n");
    std::string self = "akop\n";
    for (int k = 0; k < calls; ++k) self += "@" + dir + "/self.mak\nkele,1,4,0.5\n";
    file("self.mak", self);
    for (int level = 3; level <= DEEPEST_LEVEL; level += 2) {
      EXPECT_EQ(next(), AKOP);
      EXPECT_EQ(d->p.READER_STATE.level, level);
      EXPECT_EQ(d->p.READER_STATE.input_unit, (level + 99) / 2);
    }
    EXPECT_EQ(next(), AENV) << "the rest of the typed line";
    EXPECT_EQ(next(), AELE);
    EXPECT_EQ(d->count(" +++ Fehler: Makros mehr als sieben Ebenen tief - die Makrokette wird beendet bei:\n"
                       "     \"" + dir + "/self.mak\"\n"), 1)
        << d->output();
    EXPECT_EQ(d->count(kCannotOpen), 0);
    EXPECT_EQ(d->p.READER_STATE.input_unit, KEYBOARD_UNIT);
  }
}

// Files of a wide tree, each within the nesting limit, that together would run for hours: the calls
// of one typed line are counted, and the call past the limit ends the chain; the next typed line
// counts anew.
TEST_F(Macros, TheCallsOfOneTypedLineAreBounded) {
  start("@%/a.mak;AKOP\n@%/a.mak;AENV\n@%/wide.mak;AELE\n");
  std::string a, wide, b;
  for (int k = 0; k < 100; ++k) a += "@" + dir + "/b.mak\n";
  for (int k = 0; k < 200; ++k) wide += "@" + dir + "/b.mak\n";
  for (int k = 0; k < 60; ++k) b += "@" + dir + "/c.mak\n";
  file("a.mak", a);
  file("wide.mak", wide);
  file("b.mak", b);
  file("c.mak", "");
  // 6101 calls on each of the first two lines, together past the bound.
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(next(), AENV);
  const std::string too_many = " +++ Fehler: mehr als 10000 Makroaufrufe aus einer Befehlszeile - die Makrokette wird beendet";
  EXPECT_EQ(d->count(too_many), 0) << "each typed line counts its own calls";
  EXPECT_EQ(next(), AELE);
  EXPECT_EQ(d->count(too_many), 1);
  // The third line: wide.mak, 163 files b.mak whole (1 + 163 × 61 calls), the 164th with 55 calls of
  // c.mak; the next call names its file and is refused.
  EXPECT_EQ(d->count(" Makro-File: \"" + dir + "/c.mak\""), 2 * 6000 + 163 * 60 + 55 + 1);
  EXPECT_EQ(d->p.READER_STATE.input_unit, KEYBOARD_UNIT);
}

TEST_F(Macros, RelativeNamesAreTakenInTheMacroFolderAndKeepTheirCase) {
  start("@Sub;@&_op\n");
  file("Sub.mak", "akop\n");
  file("QD4_op.mak", "aele\n");
  d->p.PATH_NAMES.slot[PATH_MACRO_FOLDER] = dir + "/";
  d->p.READER_STATE.hooks.current_system = [](const Program&) { return std::string("QD4 "); };
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_LAST_MACRO].trimmed(), "Sub.mak");
  EXPECT_EQ(d->count(" Makro-File: \"Sub.mak\""), 1) << d->output();
  EXPECT_EQ(next(), AELE);
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_LAST_MACRO].trimmed(), "QD4_op.mak");
}

TEST_F(Macros, ANameEndingInASeparatorSetsTheMacroFolder) {
  start("@mk/;@x;AKOP\n");
  std::filesystem::create_directories(dir + "/mk");
  file("mk/x.mak", "aele\n");
  EXPECT_EQ(next(), AELE);
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_MACRO_FOLDER].trimmed(), dir + "/mk/");
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_SAVOPT_FOLDER].trimmed(), dir + "/mk/");
  EXPECT_EQ(d->count(" Makro-Pfad: \"" + dir + "/mk/\""), 1) << d->output();
  EXPECT_EQ(d->count(" savopt-Pfad: \"" + dir + "/mk/\""), 1);
  EXPECT_EQ(next(), AKOP);
}

TEST_F(Macros, FileChosenInTheDialogRunsWithTheFoldersSwitched) {
  start("@\n%/pick/d.mak\nAKOP\n");
  std::filesystem::create_directories(dir + "/pick");
  file("pick/d.mak", "aele\n");
  d->p.PATH_NAMES.slot[PATH_EXPORT_FOLDER] = "exports/";
  EXPECT_EQ(next(), AELE);
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_EXPORT_FOLDER].trimmed(), dir + "/pick/");
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_MACRO_FOLDER].trimmed(), dir + "/pick/");
  EXPECT_EQ(next(), AKOP);  // back at the keyboard: the folders are restored
  EXPECT_EQ(d->p.PATH_NAMES.slot[PATH_EXPORT_FOLDER].trimmed(), "exports/");
}

// Nobody answers a question from a macro file: a mistyped keyword is refused with the keyword it
// may mean, and the file's next line runs as written (the SAVE after a SAVEE is not lost).
TEST_F(Macros, AWordGuessedInAMacroIsRefusedAndItsNextLineRuns) {
  start("@%/typo.mak\n");
  file("typo.mak", "SAVEE\nSAVE\nksxx,4,5,6\n1\nakop\n");
  EXPECT_EQ(d->keyword(next()), "SAVE");
  EXPECT_EQ(next(), AKOP);
  EXPECT_EQ(d->count(" +++ \"SAVEE\" ist keine Anweisung (etwa \"SAVE\" gemeint?); nicht ausgeführt\n"), 1)
      << d->output();
  EXPECT_EQ(d->count(" +++ \"KSXX\" ist keine Anweisung (etwa \"KSOL\" gemeint?); nicht ausgeführt\n"), 1)
      << d->output();
  EXPECT_EQ(d->count("gemeint? - dann"), 0) << d->output();
}

TEST_F(Macros, LinesAskedInAMacroTakeItsNextLines) {
  start("@%/q.mak\n1,2,3\n");
  file("q.mak", "ksol,4,5,6\nakop\nMy Title\nkele\n7,8,9\nkele\n");
  EXPECT_EQ(d->next_command_with_arguments(), KSOL);
  EXPECT_EQ(d->value(1), 4);
  EXPECT_EQ(next(), AKOP);
  d->p.ARG_RECORD.LINE_PROMPT = "Titel:";
  d->p.ARG_RECORD.LINE_PROMPT_LEN = 6;
  d->p.ARG_RECORD.LINE_MAX_LEN = 72;
  EXPECT_TRUE(d->run(GETANW_LINE));
  EXPECT_EQ(d->p.INPUT_LINE.trimmed(), "My Title");
  EXPECT_EQ(d->next_command_with_arguments(), KELE);
  EXPECT_EQ(d->value(1), 7);
  EXPECT_EQ(d->count("Titel:"), 0);
  EXPECT_EQ(d->count("Element-Nr"), 0);
  // The file ends while the arguments of its last KELE are awaited: the prompt comes at the keyboard.
  EXPECT_EQ(d->next_command_with_arguments(), KELE);
  EXPECT_EQ(d->count(" Element-Nr, Parameter-Nr, Wert: "), 1);
  EXPECT_EQ(d->value(3), 3);
}

TEST_F(Macros, ReplayLogGetsEveryLineAndSymbolsAreSubstitutedInMacroLinesOnly) {
  start("skip,'<X/>'\n@%/s.mak\n");
  file("s.mak", "kele,<X/>\n");
  fio::OpenOptions log;
  log.file = dir + "/log.mak";
  log.status = fio::FileStatus::Replace;
  ASSERT_EQ(d->p.units.open(64, log), 0);
  d->p.RUN_FLAGS.command_log_switch = -1;
  int substitutions = 0;
  d->p.READER_STATE.hooks.substitute_symbols = [&](Program&, char* text, int n) {
    ++substitutions;
    std::string line(text, static_cast<std::size_t>(n));
    const std::size_t at = line.find("<X/>");
    if (at != std::string::npos) line.replace(at, 4, "42");
    assign_text(text, static_cast<std::size_t>(n), line);
  };
  EXPECT_EQ(d->next_command_with_arguments(), 53);
  EXPECT_EQ(d->text(1), "<X/>");  // a typed line is never substituted
  EXPECT_EQ(d->next_command_with_arguments(), KELE);
  EXPECT_EQ(d->value(1), 42);
  EXPECT_EQ(substitutions, 1);
  EXPECT_EQ(next(), -1);
  d->p.units.close(64);
  EXPECT_EQ(d->t.dir.read("log.mak"), "skip,'<X/>'\n@" + dir + "/s.mak\nkele,42\n\n");
}

}  // namespace
}  // namespace tarvo

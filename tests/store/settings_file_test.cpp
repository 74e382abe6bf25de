// The settings file: what the program writes it reads back, and the reader's rules for keys,
// values and comments.
#include "store/settings_file.h"

#include <gtest/gtest.h>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Each test writes its text to tarvo.inf in the test folder and reads it with TARVOINF mode 1;
// slot_name returns the used part of the name that INIT_GETNAME builds for slot k.
struct SettingsFile : ::testing::Test {
  testing::TestProgram t;
  Program& p = t.p();
  SettingsFile() { p.PATH_NAMES.slot[PATH_SETTINGS_FILE] = t.dir.file("tarvo.inf"); }
  void read(const std::string& content, int flag = 0) {
    t.dir.write("tarvo.inf", content);
    TARVOINF(p, 1, flag);
  }
  std::string slot_name(int k) {
    std::string name;
    int unit = 0;
    INIT_GETNAME(p, k, name, unit);
    return std::string(used_part(name));
  }
};

// Mode 2 writes the file and returns 2; a second program then reads it back. The help folder is
// written as given and the help file name is built from it with the language letter, help_D.inp,
// while devicemode 100 is written as two asterisks and reads back as 1.
TEST_F(SettingsFile, WrittenFileIsReadBack) {
  select_language(p, 'D');
  p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = "/work/here/";
  p.PATH_NAMES.slot[PATH_HELP_FOLDER] = "/work/here/hf/";  // the folder the user gave, not the program's
  p.PATH_NAMES.slot[PATH_POINT_PREFIX] = "pts/P-";
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "AB";
  SettingsVariables& s = p.SETTINGS_VARIABLES;
  s.intergraph = 0;
  s.penloepen = 2;
  s.xversion = 3;
  s.devicemode = 100;  // written as two asterisks, not read back
  p.PLOT_SETTINGS.autofit = 2;
  EXPECT_EQ(TARVOINF(p, 2, 1), 2);
  const std::string text = t.dir.read("tarvo.inf");
  EXPECT_EQ(text.substr(0, text.find('\n')), "sprache=D ! Dialogsprache D=deutsch, E=englisch");
  EXPECT_NE(text.find("\nhelp=/work/here/hf/ ! Pfad"), std::string::npos) << text;
  EXPECT_NE(text.find("\nsystem=AB   ! Name"), std::string::npos);
  EXPECT_NE(text.find("\nintergraph= 0 ! enable"), std::string::npos);
  EXPECT_NE(text.find("\ndevicemode=** ! Ger\xE4tezugriff=1"), std::string::npos);

  testing::TestProgram other;
  Program& q = other.p();
  q.PATH_NAMES.slot[PATH_SETTINGS_FILE] = t.dir.file("tarvo.inf");
  TARVOINF(q, 1, 0);
  EXPECT_EQ(q.MESSAGE_TABLE.letter, 'D');
  EXPECT_EQ(q.SETTINGS_VARIABLES.system.view(), "AB  ");
  EXPECT_EQ(q.SETTINGS_VARIABLES.intergraph, 0);
  EXPECT_EQ(q.SETTINGS_VARIABLES.penloepen, 2);
  EXPECT_EQ(q.SETTINGS_VARIABLES.xversion, 3);
  EXPECT_EQ(q.SETTINGS_VARIABLES.devicemode, 1);
  EXPECT_EQ(q.PLOT_SETTINGS.autofit, 2);
  EXPECT_EQ(q.PATH_NAMES.slot[PATH_POINT_PREFIX].trimmed(), "pts/P-");
  std::string help;
  int unit = 0;
  INIT_GETNAME(q, SLOT_HELP, help, unit);
  EXPECT_EQ(used_part(help), "/work/here/hf/help_D.inp");
  EXPECT_EQ(q.PATH_NAMES.slot[PATH_HELP_FOLDER].trimmed(), "/work/here/hf/");
}

// The expected sign factors follow from xversion = 3; penloepen, autoupdate and intergraph keep
// their earlier value 1 because their lines are skipped or hold no integer, and "deutsch" leaves
// the language English.
TEST_F(SettingsFile, KeysMatchOnlyFromColumnOneAndCommentsArePassedOver) {
  read("xversion  = 3\n"      // blanks before "=" are allowed
       " penloepen=2\n"        // a leading blank is not
       "! autoupdate=0\n"      // "!" before "=" makes a comment
       "intergraph=x\n"        // not an integer: unchanged
       "extgraphik=0 ! off\n"
       "sprache=deutsch\n"     // its last letter h names no language
       "rivad=/lib/rivad\n"
       "rivad=/lib/second\n"); // the later line wins
  const SettingsVariables& s = p.SETTINGS_VARIABLES;
  EXPECT_EQ(s.xversion, 3);
  EXPECT_EQ(s.monitor_polarity_h, 1.0);
  EXPECT_EQ(s.steerer_polarity_h, -1.0);
  EXPECT_EQ(s.penloepen, 1);
  EXPECT_EQ(s.autoupdate, 1);
  EXPECT_EQ(s.intergraph, 1);
  EXPECT_EQ(s.extgraphik, 0);
  EXPECT_EQ(p.MESSAGE_TABLE.letter, 'E');
  EXPECT_EQ(slot_name(SLOT_LIBRARY), "/lib/second");
  EXPECT_EQ(s.system.view(), "    ");
}

// The empty "sprache=" is skipped and " d" after it gives 'D'; the empty "system=" leaves the
// four-blank name.
TEST_F(SettingsFile, LanguageLetterIsFoldedAndAnEmptyValueIsIgnored) {
  read("sprache=\nsprache= d\nxversion=7\nsystem=\nanton=\n");
  EXPECT_EQ(p.MESSAGE_TABLE.letter, 'D');
  EXPECT_EQ(p.SETTINGS_VARIABLES.xversion, 7);
  EXPECT_EQ(p.SETTINGS_VARIABLES.monitor_polarity_h, 1.0) << "edition 7 leaves the sign factors";
  EXPECT_EQ(p.SETTINGS_VARIABLES.system.view(), "    ");
  EXPECT_TRUE(p.PATH_NAMES.slot[PATH_POINT_PREFIX].is_blank());
}

// Without the file the language falls back to 'E'; flag 0 prints nothing, flag 1 reports that the
// file could not be opened.
TEST_F(SettingsFile, MissingFileMeansEnglishAndIsReportedOnlyWhenAsked) {
  TARVOINF(p, 1, 0);
  EXPECT_EQ(p.MESSAGE_TABLE.letter, 'E');
  EXPECT_EQ(t.output(), "");
  TARVOINF(p, 1, 1);
  EXPECT_NE(t.output().find("+++ " + t.dir.file("tarvo.inf") + " nicht zu öffnen"), std::string::npos);
}

// The file is first written with the defaults, then penloepen gets a non-number and the whole
// autofit line, newline included, is erased before reading. A bad line gets a warning quoting it
// but no missing-key note, since its key was found, and after show_settings_notes the missing-key
// list is empty.
TEST_F(SettingsFile, UnreadableLinesAndMissingKeysKeepTheirSettingAndAreShown) {
  select_language(p, 'D');
  TARVOINF(p, 2, 1);
  std::string text = t.dir.read("tarvo.inf");
  text.replace(text.find("penloepen= 1"), 12, "penloepen=zwei");  // not a number
  text.erase(text.find("autofit="), text.find('\n', text.find("autofit=")) - text.find("autofit=") + 1);
  read(text);
  EXPECT_EQ(p.SETTINGS_VARIABLES.penloepen, 1);
  show_settings_notes(p);
  const std::string out = t.output();
  EXPECT_NE(out.find(" --- Warnung: \"tarvo.inf\", Zeile \"penloepen=zwei ! =1:"), std::string::npos) << out;
  EXPECT_NE(out.find(" --- Warnung: \"tarvo.inf\" hat keine Zeile \"autofit=\"; die Voreinstellung bleibt"), std::string::npos);
  EXPECT_EQ(out.find("keine Zeile \"penloepen"), std::string::npos);
  EXPECT_TRUE(p.SETTINGS_VARIABLES.missing_keys.empty()) << "shown once";
}

// A path below an existing file cannot be opened for writing, so the error is printed and the old
// tarvo.inf keeps its single line.
TEST_F(SettingsFile, FailedWriteKeepsThePreviousFile) {
  t.dir.write("tarvo.inf", "sprache=D\n");
  p.PATH_NAMES.slot[PATH_SETTINGS_FILE] = t.dir.file("tarvo.inf/inside");
  TARVOINF(p, 2, 1);
  EXPECT_NE(t.output().find(" +++ Fehler beim Schreiben von "), std::string::npos);
  EXPECT_EQ(t.dir.read("tarvo.inf"), "sprache=D\n");
}

}  // namespace
}  // namespace tarvo

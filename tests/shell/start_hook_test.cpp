// The start hook: folders and file names from the program folder, the page file in the temporary
// folder, the settings file and the menu layout of the edition.
#include "online/start_hook.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "interp/file_slots.h"
#include "interp/path_names.h"
#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// Reads the name held in file slot k through INIT_GETNAME, discards the unit, and returns the
// used_part of the name as its own string.
std::string slot_name(Program& p, int k) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, k, name, unit);
  return std::string(used_part(name));
}

// Sets an environment variable for the life of the object.
struct ScopedVariable {
  std::string name;
  // The variable's value at construction, empty when it was unset; the destructor puts this back
  // or unsets the variable.
  std::optional<std::string> before;
  ScopedVariable(const char* n, const char* value) : name(n) {
    if (const char* v = getenv(n)) before = v;
    // A null value unsets the variable instead of setting it, as the second half of the first test
    // needs.
    if (value) {
      setenv(n, value, 1);
    } else {
      unsetenv(n);
    }
  }
  ~ScopedVariable() {
    if (before) {
      setenv(name.c_str(), before->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

TEST(StartHook, NamesFromTheProgramFolderAndThePageFileInTheTemporaryFolder) {
  testing::TestProgram t;
  Program& p = t.p();
  const std::string folder = t.dir.path.string() + "/";
  // The test program moves the page file into its scratch folder; the hook starts from the
  // program's own name.
  int unit = 0;
  // The page file slot gets the bare name "plop1", which INITIALSETTINGS is expected to turn into
  // a name inside the temporary folder.
  INIT_SETNAME(p, SLOT_PAGE_FILE, "plop1", unit);
  {
    ScopedVariable tmp("TMP", t.dir.path.c_str());
    ScopedVariable temp("TEMP", "/tmp");
    EXPECT_TRUE(INITIALSETTINGS(p));
  }
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].trimmed(), folder);
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_MACRO_FOLDER].trimmed(), folder);
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_SETTINGS_FILE].trimmed(), folder + "tarvo.inf");
  EXPECT_EQ(slot_name(p, SLOT_LIBRARY), folder + "rivad");
  EXPECT_EQ(slot_name(p, SLOT_PAGE_FILE), folder + "plop1");
  // No settings file: the standard edition in English.
  EXPECT_EQ(p.MESSAGE_TABLE.letter, 'E');
  EXPECT_EQ(p.MENU_STATE.standard, 4);
  EXPECT_EQ(p.MENU_STATE.macro, 3);
  EXPECT_EQ(p.MENU_STATE.extra, 1);

  // With neither TMP nor TEMP set, a fresh program keeps the page file's bare name.
  testing::TestProgram no_temp;
  INIT_SETNAME(no_temp.p(), SLOT_PAGE_FILE, "plop1", unit);
  ScopedVariable tmp("TMP", nullptr);
  ScopedVariable temp("TEMP", nullptr);
  INITIALSETTINGS(no_temp.p());
  EXPECT_EQ(slot_name(no_temp.p(), SLOT_PAGE_FILE), "plop1");
}

TEST(StartHook, NamesTooLongForTheirEntryAreReportedAndNotCut) {
  testing::TestProgram t;
  Program& p = t.p();
  int unit = 0;
  INIT_SETNAME(p, SLOT_PAGE_FILE, "plop1", unit);
  // The program folder fits with its separator, but not with "tarvo.inf" behind it.
  p.program_folder = "/" + std::string(251, 'w');
  // At 301 characters the temporary folder is refused whole: its slot stays empty and the page
  // file keeps its bare name.
  const std::string long_temp = "/" + std::string(300, 't');
  ScopedVariable tmp("TMP", long_temp.c_str());
  INITIALSETTINGS(p);
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].trimmed(), p.program_folder + "/");
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_SETTINGS_FILE].trimmed(), "tarvo.inf");
  EXPECT_EQ(slot_name(p, SLOT_LIBRARY), p.program_folder + "/rivad");
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_TEMP_FOLDER].trimmed(), "");
  EXPECT_EQ(slot_name(p, SLOT_PAGE_FILE), "plop1");
  // The report lists each refused name under its error line. The library name was accepted, so
  // "/rivad" must not appear in the output.
  report_start_hook(p);
  const std::string out = t.output();
  EXPECT_NE(out.find(" +++ error: name longer than 260 characters, not used:\n " + p.program_folder + "/tarvo.inf\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("not used:\n " + long_temp + "\n"), std::string::npos);
  EXPECT_EQ(out.find("/rivad"), std::string::npos) << out;
}

TEST(StartHook, MenuLayoutFollowsTheEditionOfTheSettingsFile) {
  struct Case {
    int edition, standard, macro, extra;
  };
  // Each case gives the settings file's edition and the menu values it should produce; edition 7
  // yields zero for all three.
  for (const Case& c : {Case{2, 9, 1, 0}, Case{3, 5, 3, 1}, Case{4, 4, 3, 1}, Case{7, 0, 0, 0}}) {
    testing::TestProgram t;
    t.dir.write("tarvo.inf", "sprache=D\nxversion=" + std::to_string(c.edition) + "\n");
    INITIALSETTINGS(t.p());
    EXPECT_EQ(t.p().MESSAGE_TABLE.letter, 'D');
    EXPECT_EQ(t.p().MENU_STATE.standard, c.standard) << c.edition;
    EXPECT_EQ(t.p().MENU_STATE.macro, c.macro) << c.edition;
    EXPECT_EQ(t.p().MENU_STATE.extra, c.extra) << c.edition;
  }
}

TEST(StartHook, FrameWindowIsPlacedInEditionsTwoAndThreeAndMaximisedOtherwise) {
  // Editions 2 and 3 ask for this fixed placement. Every other edition asks only for a maximised
  // window, with the remaining fields left at their defaults.
  const FrameWindowRequest placed{.maximised = false, .left = 0, .top = 95, .height = 899, .width = 1280};
  const FrameWindowRequest maximised{.maximised = true};
  struct Case {
    int edition;
    FrameWindowRequest request;
  };
  for (const Case& c : {Case{1, maximised}, Case{2, placed}, Case{3, placed}, Case{4, maximised}, Case{7, maximised}}) {
    testing::TestProgram t;
    t.dir.write("tarvo.inf", "xversion=" + std::to_string(c.edition) + "\n");
    // No frame window request exists until INITIALSETTINGS reads the settings file.
    ASSERT_FALSE(t.frame.frame_window().has_value());
    INITIALSETTINGS(t.p());
    ASSERT_TRUE(t.frame.frame_window().has_value()) << c.edition;
    EXPECT_EQ(*t.frame.frame_window(), c.request) << c.edition;
  }
}

}  // namespace
}  // namespace tarvo

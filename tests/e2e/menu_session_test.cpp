// The macro menus and the command MENUE run by the built program at the terminal: entries found
// by title and text, by numbers and by a menu pick run the same macro; wrong arguments are named.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(MacroMenus, TitleAndEntryNumbersAndAPickRunTheSameMacro) {
  ScratchFolder folder;
  // The macro names itself through an error line that nothing else prints.
  folder.write("laden.mak", "MENUE,9,9\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'D'\nMAKRO,'Optik',0,1\n'Speichern',1,'s.mak'\n'Drucken',1,'d.mak'\n"
                                "'Laden',1,'laden.mak'\n\n"
                                "MENUE,0,2\nMENUE,'Optik','Laden'\nMENUE,1,3\n::menu 5,3\nMENUE,'Optik-Extra','Laden'\n"
                                "MENUE,4,1\nMENUE,'optik','Laden'\nMENUE,1,21\nMENUE,0,7\n"
                                "MENUE,0,1\nMENUE,0,2\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(count(r.output, " +++ Fehler: Men\xC3\xBC-Nr \" 9\" ist falsch."), 5) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: noch kein Men\xC3\xBC" "aufruf gespeichert (menue,0,1)\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: Men\xC3\xBC-Nr \" 4\" ist falsch.\n"));
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: Men\xC3\xBCname \"optik\" ist falsch.\n"));
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: Eintrag-Nr \"21\" ist falsch.\n"));
  EXPECT_TRUE(has_lines(r.output, " +++ Fehler: Eintrag-Nr \" 7\" ist falsch.\n"));
  EXPECT_EQ(count(r.output, "noch kein Men\xC3\xBC" "aufruf gespeichert"), 1);
}

// Of the menus "Optik" and "Optik2" each is found by its own title; a longer text that only one
// title starts still finds that one. The macros name themselves by their menu-number errors. The
// trace of the titles tried is UTF-8, as everything the terminal form writes.
TEST(MacroMenus, ExactTitleIsTakenBeforeATitleThatStartsIt) {
  ScratchFolder folder;
  folder.write("eins.mak", "MENUE,7,7\n");
  folder.write("zwei.mak", "MENUE,8,8\n");
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'D'\nMAKRO,'Optik',0,1\n'Laden',1,'eins.mak'\n\n"
                                "MAKRO,'Optik2',0,2\n'Laden',1,'zwei.mak'\n'Laden2',1,'eins.mak'\n\n"
                                "MAKRO,'\xC3\x9C" "bung',0,3\n\nMENUE,'\xC3\x9C" "bung','x'\n"
                                "MENUE,'Optik2','Laden'\nMENUE,'Optik','Laden'\nMENUE,'Optik-Extra','Laden'\n"
                                "MENUE,'Optik2','Laden2'\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(count(r.output, "Men\xC3\xBC-Nr \" 8\" ist falsch."), 1) << r.output;
  EXPECT_EQ(count(r.output, "Men\xC3\xBC-Nr \" 7\" ist falsch."), 3) << r.output;
  // The trace names the titles tried, in UTF-8 like every other line.
  EXPECT_TRUE(has_lines(r.errors, "3:\"\xC3\x9C" "bung\"\n")) << r.errors;
}

// A menu action taken while the program waits for a line writes its output above the prompt: the
// prompt comes back once below it, and a prompt that stands alone is not written a second time
// behind itself. Both builds.
TEST(MacroMenus, PromptComesOnceAfterTheOutputOfAMenuAction) {
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder folder;
    folder.write("list.mak", "AELE,1,2\n");
    const RunResult r = run_tarvo(binary, {"--terminal"},
                                  "LANG,'E'\nMAKRO,'Optik',0,1\n'Quiet',1,'ELLI'\n'List',1,'list.mak'\n\n"
                                  "FINI,1\n::menu 5,1\nremark\n::menu 9,1\n::menu 5,2\nLANG,'E'\n",
                                  folder.path);
    ASSERT_EQ(r.exit_code, 0) << binary << r.errors;
    const std::string& out = r.output;
    // The macro slot without output leaves the comment prompt as it stood.
    EXPECT_TRUE(has_lines(out, " Comment: remark\n")) << binary << out;
    // The help text, then the prompt it was shown under.
    const std::size_t help = out.find("PostScript");
    ASSERT_NE(help, std::string::npos) << binary << out;
    const auto follows = [&out](std::size_t at, const std::string& text) { return out.compare(at, text.size(), text) == 0; };
    EXPECT_TRUE(follows(out.find('\n', help), "\n enter command: \n")) << binary << out.substr(help);
    // The macro's listing, then the prompt, answered by the next line.
    const std::size_t listing = out.find("The length of this segment is", help);
    ASSERT_NE(listing, std::string::npos) << binary << out;
    EXPECT_TRUE(follows(out.find('\n', listing), "\n enter command: LANG,'E'\n")) << binary << out.substr(listing);
    EXPECT_EQ(out.find("command:  enter"), std::string::npos) << binary << out;
  }
}

TEST(MacroMenus, EnglishMenuPickAndUnknownItem) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\n::menu 9,1\n::menu 9,7\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("Online-Help: 1) Enter command with ? (e.g. aele?): \n    Explanation of the command"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(has_lines(r.output, " no such menu item: ::menu 9,7\n"));
}

}  // namespace
}  // namespace tarvo::e2e

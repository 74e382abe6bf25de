// The online help, the manuals and the extended labels as the built program gives them at the
// terminal: "KELE?" in both languages from the help files beside the program, the German manual
// item writing the PostScript booklet and the HTML pages, and XLABEL setting and copying labels.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(OnlineHelp, KeywordWithQuestionMarkExplainsTheCommandInBothLanguages) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'D'\nKELE?\nLANG,'E'\nKELE?\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.find("keine Datei mit Hilfstexten"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" *  \xC3\x84ndert einen Parameter eines Elements."), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" *   1  Element-Nr. (1 bis 20000) oder Label; Vorgabe 1"), std::string::npos);
  EXPECT_NE(r.output.find(" *  Changes one parameter of an element."), std::string::npos);
  EXPECT_NE(r.output.find(" *   3  new value, in the unit of the parameter (for 0 and 10 a text in"), std::string::npos);
  EXPECT_NE(r.output.find(" " + std::string(76, '-')), std::string::npos);
}

// The help of EXPORT and IMPORT names every kind letter that the command takes: the letters are
// found by asking the program for each one (a folder as file name writes and reads nothing).
TEST(OnlineHelp, ExportAndImportHelpNameEveryKindLetter) {
  ScratchFolder folder;
  std::string input = "LANG,'E'\nEXPORT?\nIMPORT?\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    input += "EXPORT,'x/','" + std::string(1, letter) + "',1\n";
    input += "IMPORT,'x/','" + std::string(1, letter) + "',1\n";
  }
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, input + "EXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // The answer to each typed command, its help text as one line.
  std::map<std::string, std::string> answers;
  const std::string mark = " enter command: ";
  for (std::size_t at = r.output.find(mark); at != std::string::npos;) {
    const std::size_t end = r.output.find('\n', at);
    const std::size_t next = r.output.find(mark, end);
    std::string text;
    std::istringstream lines(r.output.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(" *", 0) == 0) line = line.substr(2, line.find_last_not_of("* ") - 1);
      text += " " + line;
    }
    std::string flat;
    for (char c : text)
      if (c != ' ' || (!flat.empty() && flat.back() != ' ')) flat += c;
    answers[r.output.substr(at + mark.size(), end - at - mark.size())] = flat;
    at = next;
  }
  int known = 0;
  for (const char* command : {"EXPORT", "IMPORT"}) {
    const std::string help = answers[std::string(command) + "?"];
    const std::string path = std::string(command == std::string("EXPORT") ? "Export" : "Import") + " path:";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string asked = std::string(command) + ",'x/','" + std::string(1, letter) + "',1";
      if (answers[asked].find(path) == std::string::npos) continue;
      ++known;
      const std::string named = std::string(1, letter) + " ";
      EXPECT_TRUE(help.find(": " + named) != std::string::npos || help.find(", " + named) != std::string::npos ||
                  help.find(" and " + named) != std::string::npos)
          << command << " " << letter << "\n" << help;
    }
    EXPECT_NE(help.find("'TARVO' is M"), std::string::npos) << help;
  }
  EXPECT_EQ(known, 8 + 9);  // M T P I Q H X G to write, M T P I R V A S G to read
}

TEST(OnlineHelp, GermanManualItemWritesTheBookletAndThePages) {
  ScratchFolder folder;
  // The help menu of the standard edition is menu 9; its item 2 makes the manuals.
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'D'\n::menu 9,2\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find("-seitige Dokumentation wurde auf DavurAde_D.ps geschrieben."), std::string::npos) << r.output;
  EXPECT_EQ(occurrences(r.output, " Ordner html_D entbehrt noch seiner Existenz"), 1);
  EXPECT_TRUE(std::filesystem::exists(folder.path / "DavurAde_D.ps"));
  EXPECT_TRUE(std::filesystem::exists(folder.path / "Tarvo_D.html"));
  EXPECT_NE(folder.read("html_D/IELE.html").find("==&gt;<a href=\"KELE.html\">KELE</a>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.path / "html_D" / "yPRO.html"));
  EXPECT_EQ(r.output.find("not available"), std::string::npos);
}

TEST(OnlineHelp, HelpAsACommandPointsToTheQuestionMark) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nHELP\nLANG,'D'\nHILFE\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, "  +++ error: \"HELP\" is an unknown command\n"
                                  " --- help: ? explains the last command or opens the overview; KELE? explains KELE\n"))
      << r.output;
  EXPECT_EQ(occurrences(r.output, " --- Hilfe: ? erkl\xC3\xA4rt die letzte Anweisung"), 1);
}

TEST(OnlineHelp, AQuestionMarkBeforeAnyCommandOpensTheOverview) {
  // The start-up loads a system; no command was typed, so "?" has none to explain. After a typed
  // SKIP it explains SKIP, not a command the loading used inside.
  ScratchFolder folder;
  const RunResult r =
      run_tarvo(TARVO_BINARY, {"--terminal"}, "?\n*\nSKIP,'-2D-'\n?\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(occurrences(r.output, "the command last performed was"), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, "the command last performed was \"SKIP\", its purpose is:"), 1) << r.output;
  EXPECT_EQ(occurrences(r.output, "Help on TARVO"), 1);
}

TEST(OnlineHelp, TheEarlierBuildsOverviewListsItsOwnCommands) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_2011_BINARY, {"--terminal"}, "LANG,'E'\n?\n?\n11\n*\nSTOP?\nSTOP\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find(" * STOP    Ends the program in order "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("EXIT"), std::string::npos) << r.output;
}

TEST(OnlineHelp, EnglishManualItemSpeaksEnglish) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\n::menu 9,2\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " folder html_E does not exist yet; it is made\n Tarvo_E.html was written.\n")) << r.output;
  EXPECT_TRUE(has_lines(r.output, "  All pages were written.\n"));
  const std::string main = folder.read("Tarvo_E.html");
  EXPECT_NE(main.find("This is a preliminary view of all the texts"), std::string::npos) << main;
  EXPECT_NE(main.find(">All commands in alphabetic order</a>"), std::string::npos);
  const std::string kele = folder.read("html_E/KELE.html");
  EXPECT_NE(kele.find("<title>TARVO commands</title>"), std::string::npos);
  EXPECT_NE(kele.find("<h4>Input:  Element NO., PARAMETER NO., VALUE:</h4>"), std::string::npos) << kele;
  for (const char* german : {"Dies ist", "Anweisungen", "Eingaben", "wurde", "Ordner"})
    EXPECT_EQ((main + kele + r.output).find(german), std::string::npos) << german;
}

TEST(ExtendedLabels, XlabelSetsCopiesAndListsTheLabels) {
  ScratchFolder folder;
  // Each further line gives XLABEL another set of arguments until an empty line ends it.
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nXLABEL,1,2,'first drift'\n1,3,1\n1,0\n0,0\n1,4,'x'\n\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, "  ..xl: \"first drift\"\n")) << r.output;
  // The xxl label is a copy of the label.
  const std::size_t label = r.output.find(" Label: \"");
  const std::size_t xxl = r.output.find(" ..xxl: \"");
  ASSERT_NE(label, std::string::npos);
  ASSERT_NE(xxl, std::string::npos);
  EXPECT_EQ(r.output.substr(label + 9, 17), r.output.substr(xxl + 9, 17));
  EXPECT_TRUE(has_lines(r.output, " +++ error: invalid element no\n"));
  EXPECT_TRUE(has_lines(r.output, " +++ error: Label type is not between 1 and 3\n"));
  EXPECT_EQ(r.output.find("not available"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::e2e

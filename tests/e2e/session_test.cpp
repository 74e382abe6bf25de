// Whole runs of the built program on the terminal: the start-up, commands typed and read from
// macro files, and the close-down in both dialog languages, compared with the text a user sees.
// Lines of routines still to be built (they say " Internal Error: ... not available yet")
// are left out of the comparison, so that the texts here stay true when those routines arrive.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// Every run of one test shares `folder`, so files the program leaves there (the log, tarvo.inf,
// rivad) are seen by the next run.
struct Session : ::testing::Test {
  ScratchFolder folder;
  RunResult run(const std::string& input, const char* binary = TARVO_BINARY) {
    RunResult r = run_tarvo(binary, {"--terminal"}, input, folder.path);
    return r;
  }
  // Returns the first file whose name begins with "Tarvo-log-", or "" when there is none; the
  // order of directory_iterator is unspecified, so this relies on one such file.
  std::string run_log() {
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Tarvo-log-", 0) == 0) return folder.read(name);
    }
    return {};
  }
};

const std::string ENGLISH_FAREWELL =
    "\n\n +--------------------------------------------------------+\n"
    " :  I hope you enjoyed using \"tarvo\" - have a nice day !  :\n"
    " +--------------------------------------------------------+\n";
// Tests compare the tail of the output with this line, so it must be the very last text the
// program writes.
const std::string END_LINE = " end TARVO  - Version  7.07.07-W  vom  03.03.2015\n";

TEST_F(Session, StartUpLines) {
  // Input that is empty at once still gives the German start-up; the 15 characters are exactly "
  // Guten Morgen!\n".
  const RunResult r = run("");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.substr(0, 15), " Guten Morgen!\n");
  EXPECT_TRUE(has_lines(r.output,
                        " Start TARVO  - Version  7.07.07-W  vom  03.03.2015\n"
                        " xversion=1, devicemode=1\n"));
  EXPECT_TRUE(has_lines(r.output, " enter command: \n"));
}

TEST_F(Session, UnknownCommandIsReportedAndTheNextOneRead) {
  const RunResult r = run("QQQQ\n");
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: QQQQ\n"
                        "  +++ error: \"QQQQ\" is an unknown command\n"
                        " enter command: \n"));
}

TEST_F(Session, ExitInEnglishWithTheRunLog) {
  const RunResult r = run("LANG,'E'\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " enter command: LANG,'E'\n enter command: EXIT\n" + ENGLISH_FAREWELL));
  // The records file "rivad" sits in the working directory, so its path in the line is built from
  // the folder.
  EXPECT_TRUE(has_lines(r.output, " in \"" + (folder.path / "rivad").string() + "\"   20 of 400 records are used\n"));
  EXPECT_EQ(r.output.substr(r.output.size() - END_LINE.size()), END_LINE);

  const std::string log = run_log();
  EXPECT_NE(log.find("  Start Tarvo-log  "), std::string::npos);
  EXPECT_NE(log.find(" enter command: LANG,'E'\n enter command: EXIT\n"), std::string::npos);
  EXPECT_NE(log.find("   Stop Tarvo-log  "), std::string::npos);
  // The last five characters are "_" and four line ends.
  EXPECT_EQ(log.substr(log.size() - 5), "_\n\n\n\n");
  EXPECT_NE(folder.read("tarvo.inf").find("sprache=E ! Dialogsprache"), std::string::npos);

  // A second start on the same day adds to the same log.
  run("EXIT\n");
  const std::string second = run_log();
  EXPECT_EQ(second.substr(0, log.size()), log);
  EXPECT_NE(second.find("  Start Tarvo-log  ", log.size()), std::string::npos);
}

TEST_F(Session, ExitInGermanFromTheSettingsFile) {
  // Without any LANG command, the settings file alone makes the dialog German.
  folder.write("tarvo.inf", "sprache=D ! Dialogsprache D=deutsch, E=englisch\n");
  const RunResult r = run("EXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output,
                        " Gib Anweisungen: EXIT\n"
                        "\n\n Das Programm dankt für dieses Gespräch - auf Wiederrechnen!\n\n\n"
                        " In \"" + (folder.path / "rivad").string() + "\" sind  20 von 400 Sätzen belegt\n"));
  EXPECT_TRUE(has_lines(r.output, " Ende TARVO  - Version  7.07.07-W  vom  03.03.2015\n"));
}

TEST_F(Session, EndOfInputClosesDownLikeExit) {
  // Only ZEIT is typed, yet ending the input gives the same farewell, end line and log stop as
  // EXIT; the prompt that meets the end of input stays empty.
  const RunResult r = run("ZEIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " enter command: \n" + ENGLISH_FAREWELL));
  EXPECT_EQ(r.output.substr(r.output.size() - END_LINE.size()), END_LINE);
  EXPECT_NE(run_log().find("   Stop Tarvo-log  "), std::string::npos);
}

TEST_F(Session, EndOfInputWhileACommandWaitsForAnAnswer) {
  // The input ends while LANG still waits for its answer, and the program closes down from that
  // question.
  const RunResult r = run("LANG\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " dialog language ('D'=german, 'E'=english): \n" + ENGLISH_FAREWELL));
}

TEST_F(Session, StartMacroAndNestedMacroRunBeforeTheTypedCommands) {
  // auto_makro.mak runs at start and its LANG,'D' switches the language. Its own line is therefore
  // still English ("Makro file:"), while outer.mak's line is already German ("Makro-File:").
  folder.write("auto_makro.mak", "LANG,'D'\n@outer.mak\n");
  folder.write("outer.mak", "ZEIT\n@inner.mak\nTEXT,'nach inner'\n");
  folder.write("inner.mak", "ZEIT\n");
  const RunResult r = run("EXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output,
                        " Makro file: \"auto_makro.mak\"\n"
                        " Makro-File: \"outer.mak\"\n"));
  const std::size_t outer = r.output.find("\"outer.mak\"");
  const std::size_t inner = r.output.find("\"inner.mak\"");
  const std::size_t typed = r.output.find(" Gib Anweisungen: EXIT");
  ASSERT_NE(inner, std::string::npos);
  ASSERT_NE(typed, std::string::npos);
  EXPECT_LT(outer, inner);
  EXPECT_LT(inner, typed);
  // There is one " cpu-Zeit:" line per ZEIT, one in outer.mak and one in inner.mak, so the count
  // of 2 shows that both macros ran.
  int cpu_lines = 0;
  for (std::size_t at = r.output.find(" cpu-Zeit:"); at != std::string::npos; at = r.output.find(" cpu-Zeit:", at + 1))
    ++cpu_lines;
  EXPECT_EQ(cpu_lines, 2);
}

TEST_F(Session, EarlierBuildHasNoExitAndNoRunLog) {
  // The earlier build refuses EXIT as unknown, ends at STOP and writes no log, so run_log() is "".
  const RunResult r = run("EXIT\nSTOP\n", TARVO_2011_BINARY);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, "  +++ error: \"EXIT\" is an unknown command\n enter command: STOP\n" + ENGLISH_FAREWELL));
  EXPECT_EQ(run_log(), "");
}

TEST_F(Session, KeleWithTwoArgumentGroupsIsOneUndoStep) {
  // "-BB-", the start system, has fit rows, so RSET takes back the last set of changes.
  const RunResult r = run("LANG,'E'\nPROT,1\nKELE,1,4,150\n2,4,250\n*\nAELE,1,2\nRSET\nAELE,1,2\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  // With the listing switch of PROT on, KELE lists each value it stored.
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: KELE,1,4,150\n"
                        "             1    4  150.0000000000\n"
                        " Element NO., PARAMETER NO., VALUE: 2,4,250\n"
                        " QF1         2    4  250.0000000000\n"
                        " Element NO., PARAMETER NO., VALUE: *\n"));
  EXPECT_TRUE(has_lines(r.output,
                        " enter command: AELE,1,2\n"
                        "   no  label      v typ div   length    q const/cur.rad  x apert y apert   B,B'     ...*l\n"
                        "    1:            0  2  3    150.0000\n"
                        "    2: QF1        1  3  1    250.0000     0.0035999999    30.00   30.00  23.84752   5.96188\n"
                        " The length of this segment is      400.000 mm\n"
                        " enter command: RSET\n"
                        " enter command: AELE,1,2\n"
                        "   no  label      v typ div   length    q const/cur.rad  x apert y apert   B,B'     ...*l\n"
                        "    1:            0  2  3   1200.0000\n"
                        "    2: QF1        1  3  1    200.0000     0.0035999999    30.00   30.00  23.84752   4.76950\n"
                        " The length of this segment is     1400.000 mm\n"));
}

}  // namespace
}  // namespace tarvo::e2e

/*
 * Tests the output path of a program. ZEISIG sends buffered lines, by mode, to the window, the run
 * log, the protocol and the command log. HPTEXF writes prompts and lines, HPTINF reads the
 * answers, and HPTEXF_FLUSH shows a pending prompt again. ERRMESS and show_message print message
 * texts through their formats, and ZEILIM pages the output with a question at each page end. The
 * fixture opens units on files in the scratch folder and reads a file back only after its unit is
 * closed.
 */
#include "interp/output_path.h"

#include <gtest/gtest.h>

#include "platform/fio/unit_table.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

struct OutputPathTest : ::testing::Test {
  TestProgram t;
  Program& p = t.p();

  // Opens the unit with Replace status on a scratch file; a nonzero result ends the test.
  void open_unit(int unit, const std::string& name) {
    fio::OpenOptions o;
    o.file = t.dir.file(name);
    o.status = fio::FileStatus::Replace;
    ASSERT_EQ(p.units.open(unit, o), 0);
  }
  std::string close_and_read(int unit, const std::string& name) {
    p.units.close(unit);
    return t.dir.read(name);
  }
};

TEST_F(OutputPathTest, NothingIsWrittenForNoLines) {
  p.OUTPUT_PATH.IO_STATUS = 7;
  // A count of zero or below returns 0, writes nothing and leaves IO_STATUS at the value it had.
  EXPECT_EQ(ZEISIG(p, 0, 1), 0);
  EXPECT_EQ(ZEISIG(p, -3, 1), 0);
  EXPECT_EQ(t.output(), "");
  EXPECT_EQ(p.OUTPUT_PATH.IO_STATUS, 7);
}

TEST_F(OutputPathTest, WindowShowsColumnsTwoTo105AndLogGetsTheWholeLine) {
  open_unit(RUN_LOG_UNIT, "log.txt");
  std::string line(260, ' ');
  line.replace(0, 6, "Xhello");
  line.replace(150, 4, "tail");
  p.LINE_BUFFER.set_line(1, line);
  p.LINE_BUFFER.set_line(2, " second");
  ZEISIG(p, 2, 0);
  // The terminal does not show the trailing blanks of a window line.
  EXPECT_EQ(t.output(), " hello\n second\n");
  const std::string log = close_and_read(RUN_LOG_UNIT, "log.txt");
  // The log keeps everything up to "tail": 6 + 144 + 4 = 154 characters.
  EXPECT_EQ(log, " hello" + std::string(144, ' ') + "tail\n second\n");
  EXPECT_EQ(p.OUTPUT_PATH.IO_STATUS, 0);
}

TEST_F(OutputPathTest, ProtocolModesWriteTheirRecords) {
  open_unit(2, "prot");
  open_unit(65, "fixi.lis");
  p.RUN_FLAGS.protocol_switch = -1;
  p.LINE_BUFFER.set_line(1, " a");
  p.LINE_BUFFER.set_line(2, " b");
  ZEISIG(p, 1, 1);
  ZEISIG(p, 1, -1);  // protocol only
  ZEISIG(p, 2, 2);
  ZEISIG(p, 1, 6);   // time-stamped window line, never in the protocol
  ZEISIG(p, 2, 5);
  const std::string pad258(258, ' ');
  // Protocol records are 260 wide (" a" plus 258 blanks). In a two-line mode the first line
  // carries a time stamp and the second is indented by 20 blanks.
  const std::string expected_prot = " a" + pad258 + "\n" + " a" + pad258 + "\n" + " 05.03.2015 09:05:03 a" + pad258 +
                                    "\n" + std::string(20, ' ') + " b" + pad258 + "\n" + " 05.03.2015 09:05:03 a" +
                                    pad258 + "\n" + std::string(20, ' ') + " b" + pad258 + "\n";
  EXPECT_EQ(close_and_read(2, "prot"), expected_prot);
  // Only two records reach unit 65, both indented by 20 blanks and without a time stamp.
  EXPECT_EQ(close_and_read(65, "fixi.lis"),
            std::string(20, ' ') + " a" + pad258 + "\n" + std::string(20, ' ') + " b" + pad258 + "\n");
  EXPECT_NE(t.output().find(" 05.03.2015 09:05:03> a\n"), std::string::npos);
  EXPECT_EQ(t.output().find(" a\n a\n"), 0u);  // mode −1 showed nothing
}

TEST_F(OutputPathTest, CommandLogReceivesOutputOnlyAsComments) {
  open_unit(2, "prot");
  open_unit(64, "log.mak");
  p.RUN_FLAGS.protocol_switch = -1;
  p.RUN_FLAGS.command_log_switch = -1;
  p.LINE_BUFFER.set_line(1, " DELE 5");
  p.LINE_BUFFER.set_line(2, " x");
  ZEISIG(p, 2, 3);
  const std::string log = close_and_read(64, "log.mak");
  // Output reaches the command log only as "!" comment lines, the first carrying the time stamp.
  EXPECT_EQ(log.substr(0, 22), "! 05.03.2015 09:05:03 ");
  EXPECT_EQ(log.find("\n!" + std::string(20, ' ') + " x"), 281u);
}

TEST_F(OutputPathTest, PromptStaysOpenAndTheAnswerContinuesItsLogLine) {
  open_unit(RUN_LOG_UNIT, "log.txt");
  const std::string prompt = "Element-Nr, Wert:";
  // A length of 17 ends at the colon, so the prompt stays open: the terminal gets a trailing blank
  // and no newline.
  HPTEXF(p, 0, 0, prompt, 17, ' ');
  EXPECT_EQ(p.OUTPUT_PATH.PROMPT_PENDING, 1);
  EXPECT_EQ(p.OUTPUT_PATH.OUTPUT_LINE.trimmed(), prompt);
  EXPECT_EQ(t.output(), " Element-Nr, Wert: ");
  // The same text cut before its colon is an ordinary line.
  HPTEXF(p, 0, 0, prompt, 16, ' ');
  EXPECT_EQ(p.OUTPUT_PATH.PROMPT_PENDING, 0);
  EXPECT_EQ(t.output(), " Element-Nr, Wert: \n Element-Nr, Wert\n");
  HPTEXF(p, 0, 0, prompt, 17, ' ');
  t.in.str("5, 4 \n");
  char line[256];
  // The answer is padded with blanks to the size of the line: "5, 4 " is read as "5, 4  ".
  EXPECT_TRUE(HPTINF(p, 0, 0, line, sizeof line));
  EXPECT_EQ(std::string_view(line, 6), "5, 4  ");
  EXPECT_FALSE(HPTINF(p, 0, 0, line, sizeof line));  // end of input: all blanks
  EXPECT_EQ(std::string_view(line, 256), std::string(256, ' '));
  EXPECT_TRUE(p.OUTPUT_PATH.input_ended);
  EXPECT_EQ(close_and_read(RUN_LOG_UNIT, "log.txt"),
            // The log receives the whole text of an ordinary line, not only the shown part.
            " Element-Nr, Wert: \n Element-Nr, Wert:\n Element-Nr, Wert: 5, 4\n\n");
}

TEST_F(OutputPathTest, NegativeReserveOrZeroLimitWritesNothing) {
  HPTEXF(p, 0, -1, "text", 4, ' ');
  HPTEXF(p, 0, 0, "text", 0, ' ');
  EXPECT_EQ(t.output(), "");
}

TEST_F(OutputPathTest, FlushShowsTheLastPromptAgain) {
  // With nothing pending, flush writes two blanks and leaves the line open; a second flush adds
  // nothing.
  HPTEXF_FLUSH(p);  // no prompt yet: two blanks, line open
  EXPECT_EQ(t.output(), "  ");
  HPTEXF_FLUSH(p);  // already pending: nothing
  EXPECT_EQ(t.output(), "  ");
  HPTEXF(p, 0, 0, "Gib Anweisungen:", 16, ' ');
  HPTEXF(p, 0, 0, " --- note", 9, ' ');
  HPTEXF_FLUSH(p);
  // A prompt while one is pending continues the open line.
  EXPECT_EQ(t.output(), "   Gib Anweisungen: \n  --- note\n Gib Anweisungen: ");
}

// Once its line is typed the prompt waits no more: a refresh while the command runs (a device
// read, a value sent) shows no stray prompt, and the next prompt stands once.
TEST(OutputPathFlush, AnAnsweredPromptIsNotShownAgain) {
  // The program's input holds one typed line for HPTINF to answer.
  TestProgram u("XEIN,1,4\n");
  Program& q = u.p();
  HPTEXF(q, 0, 0, "Gib Anweisungen:", 16, ' ');
  char line[64];
  ASSERT_TRUE(HPTINF(q, 0, 0, line, sizeof line));
  HPTEXF(q, 0, 0, " FSetFloatValue - kL_QF1:=  -2.59200", 36, ' ');
  HPTEXF_FLUSH(q);
  HPTEXF(q, 0, 0, " FSetFloatValue - kL_QD1:=   2.59200", 36, ' ');
  HPTEXF_FLUSH(q);
  HPTEXF(q, 0, 0, "Gib Anweisungen:", 16, ' ');
  EXPECT_EQ(u.output().find("Gib Anweisungen:  Gib"), std::string::npos) << u.output();
  EXPECT_EQ(u.output().find("Gib Anweisungen: \n  FSetFloatValue"), std::string::npos) << u.output();
  // The last prompt stands exactly once, at the end of the output: 18 characters from the end.
  EXPECT_EQ(u.output().rfind(" Gib Anweisungen: "), u.output().size() - 18) << u.output();
}

TEST_F(OutputPathTest, ErrmessPrintsTextInModeOne) {
  p.MESSAGE_TABLE.text[285] = "(' +++ Fehler: File konnte leider nicht ge\xF6" "ffnet werden.')";
  // Number 0 prints nothing and returns 0; any other number is returned as given.
  EXPECT_EQ(ERRMESS(p, 0), 0);
  EXPECT_EQ(t.output(), "");
  EXPECT_EQ(ERRMESS(p, 285), 285);
  EXPECT_EQ(t.output(), " +++ Fehler: File konnte leider nicht geöffnet werden.\n");
  EXPECT_EQ(p.OUTPUT_PATH.IO_STATUS, 0);
}

TEST_F(OutputPathTest, ShowMessageWritesItemsWithTheLanguageFormat) {
  p.MESSAGE_TABLE.text[5] = "(' +++ Fehler:',I5,' ist eine unzul\xE4ssige Element-Nr.')";
  // I5 fills all five columns with 20001, so no blank precedes it.
  EXPECT_EQ(show_message(p, 5, {std::int32_t{20001}}), 1);
  EXPECT_EQ(t.output(), " +++ Fehler:20001 ist eine unzulässige Element-Nr.\n");
}

TEST_F(OutputPathTest, PagerStopsAfterAPageAndOnStar) {
  t.in.str("\n*\n");
  // With a page length of 3, each page end asks the question. An empty answer goes on, and "*"
  // makes ZEILIM return -1.
  ZEILIM_SETPAGE(p, 3, 1);
  EXPECT_EQ(ZEILIM(p, 1), 2);
  EXPECT_EQ(ZEILIM(p, 1), 3);
  EXPECT_EQ(ZEILIM(p, 1), 2);  // page end, empty answer
  EXPECT_EQ(ZEILIM(p, 1), 3);
  EXPECT_EQ(ZEILIM(p, 1), -1);  // answered "*"
  EXPECT_EQ(p.OUTPUT_PATH.page_counter, 3);
  EXPECT_EQ(t.output(), "  --- <return> to continue ---\n  --- <return> to continue ---\n");
  // Returns the page length in force before the call: 0 left it at 3, so the next call also
  // returns 3.
  EXPECT_EQ(ZEILIM_SETPAGE(p, 0, 1), 3);
  EXPECT_EQ(ZEILIM_SETPAGE(p, 1000000, 1), 3);
  EXPECT_EQ(p.OUTPUT_PATH.page_length, 1000000);
}

}  // namespace
}  // namespace tarvo

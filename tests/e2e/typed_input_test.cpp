// Typed answers and arguments on the terminal as a user meets them: an empty answer ends a command
// that asks again, and a statement whose argument list ends in an item that is no command is
// refused before it changes anything.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct TypedInput : ::testing::Test {
  ScratchFolder folder;
  // Runs the typed lines in English on the example "-2D-" (drifts 1, 3, 5, 7, 9; QF1 2, QD1 4,
  // QD2 6, QF2 8).
  std::string run(const std::string& typed) {
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nSKIP,'-2D-'\n" + typed + "EXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string KELE_PROMPT = " Element NO., PARAMETER NO., VALUE: ";
const std::string HEADING =
    "   no  label      v typ div   length    q const/cur.rad  x apert y apert   B,B'     ...*l\n";

// Integers typed at the ends of their range, where the commands add to them, negate them or turn a
// value into one: each command ends, and the session goes on to the next line (the sanitizer
// build stops the program at any overflow). Both builds.
TEST(TypedIntegers, AtTheEndsOfTheirRangeEndTheCommandAndTheSessionGoesOn) {
  const std::string typed =
      "LANG,'E'\nSKIP,'-2D-'\n"
      "PENV,2147483647,1\n"
      "OVER,2147483647,1,1\nPENV,0,8,1\n"
      "DSYM,'Q1',-2147483648\n"
      "INPU\n'X',0,2,-2147483648,100\n\n"
      "BUSY,1,2,-2147483648,0\n"
      "PSUR,0,0,0,1e9,0,1e300,0\n"
      "AELE,1,2\nEXIT\n";
  for (const char* binary : {TARVO_BINARY, TARVO_2011_BINARY}) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(binary, {"--terminal"}, typed, folder.path);
    EXPECT_EQ(r.exit_code, 0) << binary << "\n" << r.errors;
    EXPECT_NE(r.output.find(" enter command: AELE,1,2\n"), std::string::npos) << binary << "\n" << r.output;
    EXPECT_NE(r.output.find("    2: QF1 "), std::string::npos) << binary << "\n" << r.output;
  }
}

TEST_F(TypedInput, EmptyAnswerEndsKeleInsteadOfRepeatingTheLastChange) {
  const std::string out = run("KELE,5,-4,2\n\n\n*\nAELE,5,5\n");
  EXPECT_TRUE(has_lines(out,
                        " enter command: KELE,5,-4,2\n" + KELE_PROMPT +
                            "\n"
                            " enter command: \n"
                            " enter command: *\n"
                            " enter command: AELE,5,5\n" +
                            HEADING +
                            "    5:            0  2  5   4000.0000\n"))
      << out;
}

TEST_F(TypedInput, EmptyLineEndsTheElementInputWithoutAppendingTheLastElementAgain) {
  const std::string out = run("INPU,'DR1',0,2,1,500,0\n\nAELE,9,11\n");
  EXPECT_EQ(count(out, " DR1 "), 1) << out;
  EXPECT_TRUE(has_lines(out, "   10: DR1        0  2  1    500.0000\n   system ends here (==>teil/ ==>ganz)\n")) << out;
}

TEST_F(TypedInput, EmptyAnswerToContLetsTheProcedureGoOnAfterIt) {
  const std::string out = run("#PRO,'ZL'\nIELE,2,4,1\nCONT\n#END\nZL\n\nAELE,2,2\nLISP,'ZL'\n\n");
  EXPECT_EQ(count(out, "new loop value"), 1) << out;
  EXPECT_TRUE(has_lines(out, "    2: QF1        1  3  1    201.0000    -0.0035999999    30.00   30.00 -23.84752  -4.79335\n"))
      << out;
  // The recorded increment stays 1.
  EXPECT_TRUE(has_lines(out, "    2.000000   4.000000   1.000000\n")) << out;
}

TEST_F(TypedInput, EmptyAnswerEndsKproAndChangesNoRecordedValue) {
  const std::string out = run("#PRO,'PP'\nKELE,2,4,150\nKELE,3,4,120\n#END\nKPRO,'PP',2\n\nAELE,3,3\nLISP,'PP'\n\n");
  EXPECT_EQ(count(out, KELE_PROMPT), 1) << out;  // offered once; the empty answer ends it
  EXPECT_TRUE(has_lines(out, " enter command: AELE,3,3\n" + HEADING + "    3:            0  2  1    100.0000\n")) << out;
  EXPECT_TRUE(has_lines(out, "    2.000000   4.000000 150.000000   3.000000   4.000000 120.000000\n")) << out;
}

const std::string DOUBLET_LINE =
    HEADING +
    "    1:            0  2  3   1000.0000\n"
    "    2: QF1        1  3  1    200.0000    -0.0035999999    30.00   30.00 -23.84752  -4.76950\n"
    "    3:            0  2  1    100.0000\n"
    "    4: QD1        1  3  1    200.0000     0.0035999999    30.00   30.00  23.84752   4.76950\n"
    "    5:            0  2  5   2000.0000\n"
    "    6: QD2        1  3  1    200.0000     0.0035999999    30.00   30.00  23.84752   4.76950\n"
    "    7:            0  2  1    100.0000\n"
    "    8: QF2        1  3  1    200.0000    -0.0035999999    30.00   30.00 -23.84752  -4.76950\n"
    "    9:            0  2  3   1000.0000\n"
    "   system ends here (==>teil/ ==>ganz)\n"
    " The length of this segment is     5000.000 mm\n";

std::string refusal(const std::string& item) {
  return " +++ error: \"" + item + "\" is neither a number nor a command; the statement is not carried out\n";
}

TEST_F(TypedInput, MistypedNumberRefusesTheStatementBeforeItChangesAnything) {
  // KELE's change stays undoable: the refused DELE neither deletes nor clears the undo journal.
  const std::string out =
      run("KELE,2,5,-0.0040\n\nDELE,2,4O\nRSET\nKELE,3,4,abc\nKELE,3,4,1e400\nCOPY,2,3,5x\nKOMP,1e400\nAELE,1,20\n");
  EXPECT_TRUE(has_lines(out, " enter command: DELE,2,4O\n" + refusal("4O") + " enter command: RSET\n")) << out;
  EXPECT_TRUE(has_lines(out, " enter command: KELE,3,4,abc\n" + refusal("abc"))) << out;
  EXPECT_TRUE(has_lines(out, " enter command: KELE,3,4,1e400\n" + refusal("1e400"))) << out;
  EXPECT_TRUE(has_lines(out, " enter command: COPY,2,3,5x\n" + refusal("5x"))) << out;
  // A bad first argument too: no prompt takes the next command line as its answer.
  EXPECT_TRUE(has_lines(out, " enter command: KOMP,1e400\n" + refusal("1e400") + " enter command: AELE,1,20\n")) << out;
  EXPECT_TRUE(has_lines(out, " enter command: AELE,1,20\n" + DOUBLET_LINE)) << out;
}

TEST_F(TypedInput, MistypedAnswerEndsTheCommandWithWhatWasTakenBefore) {
  const std::string out = run("KELE,3,4,150\n7,4,abc\nINPU,'DR1',0,2,1,500,0\n'DR2',0,2,1,5x0\nAELE,7,11\n");
  EXPECT_TRUE(has_lines(out, KELE_PROMPT + "7,4,abc\n" + refusal("abc") + " enter command: INPU")) << out;
  EXPECT_TRUE(has_lines(out, refusal("5x0") + " enter command: AELE,7,11\n" + HEADING +
                                 "    7:            0  2  1    100.0000\n"
                                 "    8: QF2        1  3  1    200.0000    -0.0035999999    30.00   30.00 -23.84752  -4.76950\n"
                                 "    9:            0  2  3   1000.0000\n"
                                 "   10: DR1        0  2  1    500.0000\n"
                                 "   system ends here (==>teil/ ==>ganz)\n"))
      << out;
}

TEST_F(TypedInput, MistypedFirstNumberOfAnAnswerIsRefusedWithItsReason) {
  // At the prompt of a command and at the prompt it gives again after a change: the line is
  // refused with the reason, never asked for again in silence; the change before stays.
  const std::string out = run("KELE\n4O,5,1\nKELE,3,4,150\n1e400\nAELE,3,3\n");
  EXPECT_TRUE(has_lines(out, KELE_PROMPT + "4O,5,1\n" + refusal("4O") + " enter command: KELE,3,4,150\n")) << out;
  EXPECT_TRUE(has_lines(out, KELE_PROMPT + "1e400\n" + refusal("1e400") + " enter command: AELE,3,3\n" + HEADING +
                                 "    3:            0  2  1    150.0000\n"))
      << out;
}

// A command typed where KELE waits for its next arguments is not carried out: a line says so in
// the dialog language, the prompt comes again and "*" ends it.
TEST_F(TypedInput, CommandAtAnArgumentPromptIsDroppedWithALineThatSaysSo) {
  struct Case {
    const char* language;
    const char* prompt;
    const char* dropped;
  };
  const Case cases[] = {
      {"E", " Element NO., PARAMETER NO., VALUE: ", " +++ \"SAVE\" ignored: arguments of KELE expected, * ends\n"},
      {"D", " Element-Nr, Parameter-Nr, Wert: ",
       " +++ \"SAVE\" \xC3\xBC" "bergangen: Argumente von KELE erwartet, * beendet\n"},
  };
  for (const Case& c : cases) {
    const std::string out = run(std::string("LANG,'") + c.language + "'\nKELE,2,5,-0.004\nSAVE\n*\n");
    EXPECT_TRUE(has_lines(out, c.prompt + std::string("SAVE\n") + c.dropped + c.prompt + "*\n")) << out;
  }
}

TEST_F(TypedInput, KeywordEndingTheArgumentsStillStartsTheNextStatement) {
  const std::string out = run("DELE,9,AELE,8,9\n");
  EXPECT_TRUE(has_lines(out, " enter command: DELE,9,AELE,8,9\n --- elements deleted: 1; the system has 8 elements now\n" + HEADING +
                                 "    8: QF2        1  3  1    200.0000    -0.0035999999    30.00   30.00 -23.84752  -4.76950\n"
                                 "   system ends here (==>teil/ ==>ganz)\n"))
      << out;
}

TEST_F(TypedInput, ProcedureCommandsWithoutProceduresSayWhy) {
  // A number where the name belongs is a blank name, which no empty slot matches.
  const std::string out = run("KPRO,5,2\n\nLISP,'ALLE'\n\n");
  EXPECT_TRUE(has_lines(out, " enter command: KPRO,5,2\n procedur name is unknown\n procedure name (quotes!), command no.: \n"))
      << out;
  EXPECT_TRUE(has_lines(out, " enter command: LISP,'ALLE'\n +++ error: no procedures are defined\n procedure name (quotes!): \n"))
      << out;
}

}  // namespace
}  // namespace tarvo::e2e

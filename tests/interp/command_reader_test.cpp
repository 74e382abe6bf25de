// The command reader through its real calling protocol: statements and keywords, the keyword
// question, arguments by position, by label and with "*" and "?", several statements on one line,
// raw lines and help requests.
#include "interp/command_reader.h"

#include <gtest/gtest.h>

#include "interp/command_table.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "reader_driver.h"
#include "interp/language.h"

namespace tarvo {
namespace {

using testing::ReaderDriver;

constexpr int KELE = 1, KSOL = 2, AELE = 7, AENV = 8, KBET = 34, INPU = 57, AKOP = 5, EXPORT = 117, SKIP = 53,
              HCOP = 113;

// --- statements and keywords ---

TEST(Statements, SeveralStatementsOnOneLineRunWithoutANewPrompt) {
  ReaderDriver d("KELE,1,4,0.5;AELE\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 1);
  EXPECT_EQ(d.value(2), 4);
  EXPECT_EQ(d.value(3), 0.5);
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_COUNT, 3);
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_BITS, 7);
  EXPECT_EQ(d.next_command(), AELE);
  EXPECT_EQ(d.count("Gib Anweisungen:"), 1);
  // Four statements from the program's own command texts; PMOD keeps its first argument.
  ReaderDriver e("WOLKE,1000,1234;PUMA,-1;PMOD,,10,30;BIN,150,150\n");
  EXPECT_EQ(e.next_command_with_arguments(), 133);
  EXPECT_EQ(e.value(2), 1234);
  EXPECT_EQ(e.next_command_with_arguments(), 132);
  EXPECT_EQ(e.value(1), -1);
  EXPECT_EQ(e.next_command_with_arguments(), 98);
  EXPECT_EQ(e.value(1), 1);
  EXPECT_EQ(e.value(2), 10);
  EXPECT_EQ(e.value(3), 30);
  EXPECT_EQ(e.p.ARG_RECORD.ARG_GIVEN_BITS, 6);
  EXPECT_EQ(e.next_command_with_arguments(), 134);
}

TEST(Statements, LinesWithoutAKeywordBringThePromptAgain) {
  // An empty line, a comment, a number and a cancel item are passed over.
  ReaderDriver d("\n! only a comment\n5\n*\n  akop  \n");
  EXPECT_EQ(d.next_command(), AKOP);
  EXPECT_EQ(d.count(" Gib Anweisungen: "), 5);
}

TEST(Statements, CommentsEndTheStatementButNotInsideApostrophes) {
  ReaderDriver d("skip,'a!b' ! the name\nkele,1,4,0.5 ! set strength\n");
  EXPECT_EQ(d.next_command_with_arguments(), SKIP);
  EXPECT_EQ(d.text(1), "a!b");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(3), 0.5);
}

TEST(Statements, StatementPromptIsLeftOutOnceWithMinusTwo) {
  ReaderDriver d("");
  d.p.INPUT_LINE = "akop";
  EXPECT_EQ(GETANW(d.p, -2), READER_LINE);
  EXPECT_EQ(d.output(), "");
  EXPECT_EQ(GETANW(d.p, READER_LINE), READER_DONE);
  EXPECT_EQ(d.p.ARG_RECORD.command, AKOP);
}

TEST(Statements, UnknownAndAmbiguousKeywordsAreReportedInBothLanguages) {
  struct Case {
    char language;
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {'D', "FOO;AKOP\n", "+++ Fehler: \"FOO\" ist eine unbekannte Anweisung\n"},
      {'E', "FOO;AKOP\n", "+++ error: \"FOO\" is an unknown command\n"},
      {'D', "S;AKOP\n", "+++ Fehler: \"S\" ist keine eindeutige Abkürzung\n"},
      {'E', "S;AKOP\n", "+++ error: \"S\" is no unique abbrevation\n"},
  };
  for (const Case& c : cases) {
    ReaderDriver d(c.typed, c.language);
    EXPECT_EQ(d.next_command(), AKOP) << c.typed;
    EXPECT_EQ(d.count(c.message), 1) << d.output();
  }
}

TEST(Statements, LongUnknownWordsAreCutToTheMessageWidth) {
  const std::string word(40, 'Q');
  ReaderDriver d(word + ";akop\n");
  EXPECT_EQ(d.next_command(), AKOP);
  // German: room 77 − 45 = 32, so 29 characters and "...".
  EXPECT_EQ(d.count("\"" + std::string(29, 'Q') + "...\" ist eine unbekannte Anweisung\n"), 1) << d.output();
}

TEST(Statements, GuessedKeywordIsAskedForAndRunsOnlyWhenConfirmed) {
  ReaderDriver yes("KSXX,1,2,3;AELE\n1\n");
  EXPECT_EQ(yes.next_command_with_arguments(), KSOL);
  EXPECT_EQ(yes.value(2), 2);
  EXPECT_EQ(yes.count("Ist mit \"KSXX\" etwa \"KSOL\" gemeint? - dann \"1\" eingeben: "), 1) << yes.output();
  EXPECT_EQ(yes.next_command(), AELE);

  // Not confirmed: the word is dropped silently and the rest of the line goes on (here the values
  // in keyword position are passed over).
  ReaderDriver no("KSXX,1,2,3;AELE\n0\n");
  EXPECT_EQ(no.next_command(), AELE);
  ReaderDriver blank("KSXX;AELE\n\n");
  EXPECT_EQ(blank.next_command(), AELE);

  ReaderDriver english("kelex\n1\n", 'E');
  EXPECT_EQ(english.next_command(), KELE);
  EXPECT_EQ(english.count("does \"KELEX\" mean: \"KELE\"? - then enter \"1\": "), 1) << english.output();
}

// The keyword question takes only an answer. At the keyboard a line that is none is not swallowed:
// the guessed word is not carried out and the line runs as the next command. From a pipe or a macro
// file nobody sees the question: it is not asked, the word is refused with its suggestion and the
// next line runs as typed (in a macro file: Macros.AWordGuessedInAMacroIsRefusedAndItsNextLineRuns).
TEST(Statements, TheKeywordQuestionNeverSwallowsALineThatIsNoAnswer) {
  ReaderDriver typed("SAVEE\nDIR\n", 'E');
  EXPECT_EQ(typed.keyword(typed.next_command()), "DIR");
  EXPECT_EQ(typed.count("does \"SAVEE\" mean: \"SAVE\"? - then enter \"1\": "), 1) << typed.output();
  EXPECT_EQ(typed.count(" --- \"SAVEE\" not carried out\n"), 1) << typed.output();
  // The line that was no answer comes without a second prompt.
  EXPECT_EQ(typed.count("enter command:"), 1) << typed.output();

  struct Case {
    char language;
    const char* answer;
    const char* runs;  // the command that runs next
  };
  const Case answers[] = {{'D', "ja", "SAVE"}, {'E', " yes ", "SAVE"}, {'E', "1", "SAVE"},
                          {'E', "no", "AELE"}, {'D', "0", "AELE"},     {'E', "", "AELE"}};
  for (const Case& c : answers) {
    ReaderDriver d(std::string("SAVEE\n") + c.answer + "\nAELE\n", c.language);
    EXPECT_EQ(d.keyword(d.next_command()), c.runs) << c.answer;
    EXPECT_EQ(d.count("carried out"), 0) << d.output();
  }

  ReaderDriver piped("QUIT\n1\nAELE\n", 'E');
  piped.t.frame.set_input_typed(false);
  EXPECT_EQ(piped.keyword(piped.next_command()), "AELE");
  EXPECT_EQ(piped.count("then enter"), 0) << piped.output();
  EXPECT_EQ(piped.count(" +++ \"QUIT\" is no command (does it mean \"QURF\"?); not carried out\n"), 1)
      << piped.output();

}

// --- arguments ---

TEST(Arguments, KeywordAloneAsksWithTheCommandsPrompt) {
  ReaderDriver d("KELE\n2,3,4\nKELE,\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 1);
  EXPECT_EQ(d.value(1), 2);
  EXPECT_EQ(d.value(3), 4);
  // A comma after the keyword runs at once with the remembered values.
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 2);
  EXPECT_EQ(d.value(2), 3);
  EXPECT_EQ(d.value(3), 4);
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_BITS, 0);
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 1);
}

TEST(Arguments, EmptyItemsKeepDefaultsAndExtraItemsFormTheNextStatement) {
  ReaderDriver d("KELE,,5\nKELE,1,2,3,4\nKELE,1,AELE\nKELE;1,2,3\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 1);  // delivered defaults 1, 1, 0
  EXPECT_EQ(d.value(2), 5);
  EXPECT_EQ(d.value(3), 0);
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_BITS, 2);
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  // The 4 left over is a value in keyword position: passed over, the next line follows.
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 1);
  EXPECT_EQ(d.value(2), 2);  // remembered from KELE,1,2,3
  EXPECT_EQ(d.next_command(), AELE);
  // The separator after the keyword does not end the statement.
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(3), 3);
}

TEST(Arguments, WordAsFirstArgumentPromptsAndStaysForTheNextStatement) {
  ReaderDriver d("KELE,AELE\n7,8,9\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 7);
  EXPECT_EQ(d.next_command(), AELE);
}

TEST(Arguments, AnswerLineStartingWithAWordIsDroppedAndAskedAgain) {
  ReaderDriver d("KELE\nAELE\n,\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 2);
  EXPECT_EQ(d.value(1), 1);  // the answer "," takes the defaults
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_COUNT, 3);
}

TEST(Arguments, EmptyAnswerTakesNoArguments) {
  ReaderDriver d("KELE\n\nKELE\n   \n");
  for (int k = 0; k < 2; ++k) {
    d.p.ARG_RECORD.ARG_GIVEN_COUNT = 7;
    EXPECT_EQ(d.next_command_with_arguments(), KELE);
    EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_COUNT, 0);
    EXPECT_FALSE(d.p.ARG_RECORD.ARGS_REFUSED);
  }
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 2);
}

TEST(Arguments, CancelItemGivesNoArguments) {
  ReaderDriver d("KELE,*\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_COUNT, 0);
  double v = -1;
  FixedText<16> text("untouched");
  char type = 'x';
  EXPECT_EQ(GETANW_ARG(d.p, 1, ' ', v, text, type), 0);
  EXPECT_EQ(type, ' ');
  EXPECT_EQ(v, -1);
  EXPECT_EQ(text.trimmed(), "untouched");
}

TEST(Arguments, NumberSpellings) {
  struct Case {
    const char* item;
    double value;
  };
  const Case cases[] = {{"/4", 0.25}, {"*7", 7}, {"1 5", 15}, {"1D3", 1000}, {"-2.5E-1", -0.25},
                        {"1.5+2", 150}, {"+3", 3}, {".5", 0.5}};
  for (const Case& c : cases) {
    ReaderDriver d(std::string("KBET,") + c.item + "\n");
    EXPECT_EQ(d.next_command_with_arguments(), KBET) << c.item;
    EXPECT_EQ(d.value(1), c.value) << c.item;
  }
}

TEST(Arguments, SlashThatIsNoNumberStaysInTheWord) {
  // A slash alone, and the keyword it abbreviates, are the command /TRA, not an empty word.
  ReaderDriver d("/,1\n/TRA,2\n");
  EXPECT_EQ(d.next_command_with_arguments(), 58);
  EXPECT_EQ(d.value(1), 1);
  EXPECT_EQ(d.next_command_with_arguments(), 58);
  EXPECT_EQ(d.value(1), 2);
}

TEST(Arguments, UnreadableNumberRefusesTheStatement) {
  // Each is a conversion failure and no keyword, as the first argument or a later one, typed
  // after the keyword or on the line that answers its prompt: the statement is refused with a
  // message naming the item as typed, nothing is taken, no prompt takes the next line as its
  // answer, and the rest of the line is dropped.
  for (const char* keyword : {"KELE,", "KELE\n"}) {
    for (const char* before : {"", "9,"}) {
      for (const char* item : {"1.2.3", "/0", "INF", "nan", "1E", "1Q5", "1e400", "4O"}) {
        const std::string where = std::string(keyword) + before + item;
        ReaderDriver d(where + ";AKOP\nAELE\n");
        EXPECT_EQ(d.next_command_with_arguments(), KELE) << where;
        EXPECT_TRUE(d.p.ARG_RECORD.ARGS_REFUSED) << where;
        EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_COUNT, 0) << where;
        EXPECT_EQ(d.count(std::string(" +++ Fehler: \"") + item + "\" ist weder Zahl noch Anweisung"), 1) << where;
        EXPECT_EQ(d.next_command(), AELE) << where;
      }
    }
  }
}

TEST(Arguments, KeywordOrMacroCallEndingTheArgumentsStartsTheNextStatement) {
  // "+" is the abbreviation of +CURSOR (116).
  struct Case {
    const char* item;
    int next;
  };
  for (const Case& c : {Case{"AKOP", AKOP}, Case{"ak", AKOP}, Case{"+", 116}}) {
    ReaderDriver d(std::string("KELE,9,") + c.item + "\n");
    EXPECT_EQ(d.next_command_with_arguments(), KELE) << c.item;
    EXPECT_FALSE(d.p.ARG_RECORD.ARGS_REFUSED) << c.item;
    EXPECT_EQ(d.value(1), 9) << c.item;
    EXPECT_EQ(d.value(2), 1) << c.item;  // default
    EXPECT_EQ(d.p.ARG_RECORD.ARG_GIVEN_BITS, 1) << c.item;
    EXPECT_EQ(d.next_command(), c.next) << c.item;
  }
}

TEST(Arguments, LabelsInApostrophesGiveElementNumbersWithOffsets) {
  ReaderDriver d("KELE,'QD1',5\nKELE,'QD1'2\nKELE,'QD1'x\nKELE,'QD1'-1\nKELE,'NONE'4\n");
  d.p.READER_STATE.hooks.label_number = [](Program&, std::string_view label, int mode) {
    EXPECT_EQ(mode, 2);
    return label == FixedText<16>("QD1").view() ? 12 : 0;
  };
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 12);
  double v = -1;
  FixedText<16> text;
  char type = ' ';
  GETANW_ARG(d.p, 1, 'C', v, text, type);
  EXPECT_EQ(text.trimmed(), "QD1");
  EXPECT_EQ(type, 'S');
  GETANW_ARG(d.p, 1, 'R', v, text, type);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(type, 'S');
  GETANW_ARG(d.p, 2, 'R', v, text, type);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(type, 'R');

  const double expected[] = {14, 12, 11, 0};
  for (double e : expected) {
    EXPECT_EQ(d.next_command_with_arguments(), KELE);
    EXPECT_EQ(d.value(1), e);
  }
}

TEST(Arguments, LabelsAreUnknownWithoutAnElementLookup) {
  ReaderDriver d("KELE,'QD1'3\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.value(1), 0);
}

TEST(Arguments, TextsNumbersAndLongTextsByDeclaredKind) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  ReaderDriver d("INPU,5\nSKIP,'" + thirty + "'\nEXPORT,'" + thirty + "'\nSKIP,''\ntext,'it''s'\n");
  EXPECT_EQ(d.next_command_with_arguments(), INPU);
  double v = 0;
  FixedText<16> text;
  char type = ' ';
  GETANW_ARG(d.p, 1, 'R', v, text, type);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(type, 'D');
  EXPECT_EQ(d.text(1), "");

  EXPECT_EQ(d.next_command_with_arguments(), SKIP);
  EXPECT_EQ(d.text(1), thirty.substr(0, 16));  // quoted texts keep their case
  EXPECT_EQ(d.p.READER_STATE.item.ITEM_TEXT_LENGTH, 30);

  EXPECT_EQ(d.next_command_with_arguments(), EXPORT);
  EXPECT_EQ(d.p.ARG_RECORD.LONG_TEXT[1].trimmed(), thirty);
  EXPECT_EQ(d.p.ARG_RECORD.LONG_TEXT_LENGTH[1], 30);
  GETANW_ARG(d.p, 1, ' ', v, text, type);
  EXPECT_EQ(type, 'X');
  GETANW_ARG(d.p, 2, 'C', v, text, type);
  EXPECT_EQ(text.trimmed(), "TARVO");  // the delivered default

  EXPECT_EQ(d.next_command_with_arguments(), SKIP);
  EXPECT_EQ(d.text(1), "");
  // A doubled apostrophe stays doubled; the statement line is folded outside apostrophes only.
  EXPECT_EQ(d.next_command(), 15);
  EXPECT_EQ(d.p.READER_STATE.lines[1].text.view().substr(0, 12), "TEXT,'it''s'");
}

TEST(Arguments, UnclosedApostropheEndsTheLineWithTheTextSoFar) {
  ReaderDriver d("SKIP,'abc,def\nAKOP\n");
  EXPECT_EQ(d.next_command_with_arguments(), SKIP);
  EXPECT_EQ(d.text(1), "abc,def");
  EXPECT_EQ(d.next_command(), AKOP);
  EXPECT_EQ(d.count(" Gib Anweisungen: "), 2);
}

TEST(Arguments, PresetValuesBecomeDefaultsAndNoValueStaysWhenNotGiven) {
  ReaderDriver d("INPU,'A',,7\n");
  EXPECT_EQ(d.next_command(), INPU);
  ArgRecord& a = d.p.ARG_RECORD;
  a.ARG_PRESET_COUNT = 9;
  for (int k = 1; k <= 9; ++k) {
    a.ARG_VALUE[k] = NO_VALUE;
    a.ARG_TEXT[k] = "";
  }
  EXPECT_TRUE(d.run(GETANW_NEXT));
  EXPECT_EQ(d.text(1), "A");
  EXPECT_EQ(d.value(2), NO_VALUE);
  EXPECT_EQ(d.value(3), 7);
  EXPECT_EQ(d.value(4), NO_VALUE);
}

TEST(Arguments, SeekBorrowsAnotherCommandsDefinitions) {
  ReaderDriver d("AKOP\n20\n");
  EXPECT_EQ(d.next_command(), AKOP);
  GETANW_SEEK(d.p, KBET);
  EXPECT_TRUE(d.run(GETANW_NEXT));
  EXPECT_EQ(d.count(" Teilchen-beta (v/c,%) oder MeV/u: "), 1);
  EXPECT_EQ(d.value(1), 20);
  EXPECT_EQ(d.p.ARG_RECORD.command, AKOP);  // still names the typed command
  const CommandRecord& r = current_command_record(d.p);
  EXPECT_EQ(r.ARG_DEFAULTS[r.ARG_START[KBET]].number(), 20);

  GETANW_SEEK(d.p, 250);
  EXPECT_EQ(d.p.READER_STATE.current_command, 200);
  GETANW_SEEK(d.p, 0);
  EXPECT_EQ(d.p.READER_STATE.current_command, 200);
}

TEST(Arguments, EachLanguageRemembersItsOwnValues) {
  ReaderDriver d("KBET,20\nKBET,\n");
  EXPECT_EQ(d.next_command_with_arguments(), KBET);
  select_language(d.p, 'E');
  EXPECT_EQ(d.next_command_with_arguments(), KBET);
  EXPECT_EQ(d.value(1), 13.381999969482422);
  select_language(d.p, 'D');
  const CommandRecord& r = current_command_record(d.p);
  EXPECT_EQ(r.ARG_DEFAULTS[r.ARG_START[KBET]].number(), 20);
}

// --- help ---

TEST(Help, QuestionMarkAmongArgumentsExplainsInputThenPurpose) {
  ReaderDriver d("KELE,?\n?\n1,2,3\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  ASSERT_EQ(d.help_calls.size(), 2u);
  EXPECT_EQ(d.help_calls[0], "1,2,0");  // the input data
  EXPECT_EQ(d.help_calls[1], "1,1,0");  // the purpose, after message 25
  EXPECT_EQ(d.count("Daten wurden von \"KELE\" angefordert, Wirkung:"), 1) << d.output();
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 2);
  EXPECT_EQ(d.value(3), 3);

  ReaderDriver e("KELE,?,5\n");
  EXPECT_EQ(e.next_command_with_arguments(), KELE);
  EXPECT_EQ(e.value(2), 5);
  EXPECT_EQ(e.count(" Element-Nr, Parameter-Nr, Wert: "), 0);
}

TEST(Help, QuestionMarkExplainsTheLastCommandThenOpensTheTutorial) {
  ReaderDriver d("KELE,1,4,0.5\n?\n?\nkele\nexport\n3\n\n12345\n*\nAKOP\n");
  EXPECT_EQ(d.next_command_with_arguments(), KELE);
  EXPECT_EQ(d.next_command(), AKOP);
  EXPECT_EQ(d.count("Die zuletzt ausgeführte Anweisung war \"KELE\", Zweck:"), 1) << d.output();
  EXPECT_EQ(d.count("Anweisungsnamen  oder  Kennzahl  oder  \"*\" (ende) eingeben: "), 6);
  EXPECT_EQ(d.count("Bedeutung der Eingabedaten zu dieser Anweisung:"), 2);
  const std::vector<std::string> expected = {"1,1,0",    // purpose of the last command
                                             "200,3,0", "200,4,1",  // tutorial introduction, topics
                                             "1,1,0",   "0,0,1",   "1,2,1",      // kele
                                             "117,1,0", "0,0,1",   "117,2,1",    // EXPO
                                             "200,7,0",                          // topic 3
                                             "200,4,0",                          // empty: topic 0
                                             "200,1238,0"};                      // 1234
  EXPECT_EQ(d.help_calls, expected);
}

TEST(Help, KeywordWithQuestionMarkExplainsWithoutRunning) {
  ReaderDriver d("KELE?;AKOP?;AELE\n");
  EXPECT_EQ(d.next_command(), AELE);
  const std::vector<std::string> expected = {"1,1,0", "0,0,1", "1,2,1", "5,1,0"};
  EXPECT_EQ(d.help_calls, expected);
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert:\n"), 1) << d.output();
  // A help word is not the last command performed.
  EXPECT_EQ(d.p.READER_STATE.last_command, AELE);
}

TEST(Help, TutorialTopicThousandEndsIt) {
  ReaderDriver d("?;AKOP\n1000\n");
  EXPECT_EQ(d.next_command(), AKOP);
  EXPECT_EQ(d.help_calls.back(), "200,1004,0");
}

TEST(Help, MissingHelpFileIsReportedOnce) {
  ReaderDriver d("KELE?;AKOP?;AKOP\n", 'D', false);
  EXPECT_EQ(d.next_command(), AKOP);
  EXPECT_EQ(d.count("+++ Fehler: keine Datei mit Hilfstexten vorhanden,"), 1) << d.output();
  reader_forget_language(d.p);
  d.p.INPUT_LINE = "AKOP?";
  EXPECT_EQ(GETANW(d.p, READER_LINE), READER_LINE);
  EXPECT_EQ(d.count("+++ Fehler: keine Datei mit Hilfstexten vorhanden,"), 2);
}

// --- raw lines ---

TEST(RawLines, LineRequestShowsItsPromptAndDeliversTheLineAsTyped) {
  ReaderDriver d("Mixed Case, Text!\n?help\n");
  ArgRecord& a = d.p.ARG_RECORD;
  a.LINE_PROMPT = "Titel:";
  a.LINE_PROMPT_LEN = 6;
  a.LINE_MAX_LEN = 72;
  EXPECT_TRUE(d.run(GETANW_LINE));
  EXPECT_EQ(d.p.INPUT_LINE.trimmed(), "Mixed Case, Text!");
  EXPECT_EQ(d.count(" Titel: "), 1);
  // A line beginning with "?" leaves INPUT_LINE as the caller filled it.
  EXPECT_TRUE(d.run(GETANW_LINE));
  EXPECT_EQ(d.p.INPUT_LINE.trimmed(), "?help");
}

}  // namespace
}  // namespace tarvo

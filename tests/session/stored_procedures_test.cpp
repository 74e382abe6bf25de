// Stored procedures through the dispatcher: recording between #PRO and #END, listing, replay with
// the recorded values, nested calls and their limit, the limits of a definition, KPRO and CONT,
// and the packed form kept in the system library.
#include "session/procedure_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dispatcher_driver.h"
#include "interp/command_table.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// A program with the short line, the start-up done and the protocol off (the element routines list
// their changes while it is on).
struct Procedures : ::testing::Test {
  std::unique_ptr<DispatcherDriver> d;
  void run(const std::string& typed, bool library = true) {
    d = std::make_unique<DispatcherDriver>(typed);
    if (!library) d->no_library();
    d->build_line();
    d->start(false);
    d->run();
  }
  Program& p() { return d->p; }
  double length(int element) { return p().ELEMENT_TABLE.param(element + 1, 4); }
};

TEST_F(Procedures, DefinedListedAndReplayedWithTheRecordedValues) {
  run("#PRO,'ZTST'\nKELE,2,4,150\n#END\nLISP,'ZTST'\n*\nZTST\n");
  EXPECT_TRUE(d->shows_line(" *Die Prozedur *ZTST* wurde erzeugt"));
  EXPECT_TRUE(d->shows_line(" ZTST: -KELE-"));
  EXPECT_TRUE(d->shows_line("    2.000000   4.000000 150.000000"));
  // Recorded, not run; then the replay runs it without asking.
  EXPECT_EQ(d->count(" Element-Nr, Parameter-Nr, Wert: "), 0);
  EXPECT_EQ(length(2), 150.0) << d->output();
  EXPECT_EQ(d->state, 1);
  EXPECT_FALSE(p().RUN_FLAGS.procedure_running);
}

TEST_F(Procedures, ACommandRecordedWithoutArgumentsAsksAtReplayButARecordedZeroDoesNot) {
  run("#PRO,'ZA'\nKELE\n*\nPROT,0,0,0\n#END\nZA\n3,4,77\n");
  // Asked once while recording and once at the replay; PROT's recorded values run as they are.
  EXPECT_EQ(d->count(" Element-Nr, Parameter-Nr, Wert: "), 2);
  EXPECT_EQ(d->count("Eingabeprotokoll"), 0);
  EXPECT_EQ(length(3), 77.0);
  const ProcedureStore& s = p().PROCEDURE_STORE;
  EXPECT_EQ(s.PROC_VALUE_COUNT[1], 6);
  EXPECT_EQ(s.PROC_VALUES[1][1], 0.0);
  EXPECT_TRUE(s.PROC_ASK[1][2]);
  EXPECT_FALSE(s.PROC_ASK[1][3]);
}

TEST_F(Procedures, ANestedCallRunsBetweenItsCallersEntries) {
  run("#PRO,'ZB'\nKELE,1,4,22\n#END\n#PRO,'ZA'\nKELE,1,4,11\nZB\nKELE,3,4,33\n#END\nLISP,'ZA'\n*\nZA\n");
  EXPECT_TRUE(d->shows_line(" ZA  : -KELE-ZB  -KELE-"));
  EXPECT_EQ(length(1), 22.0);  // A's first command, then B's
  EXPECT_EQ(length(3), 33.0);  // A goes on with its own next values
  EXPECT_EQ(p().SESSION_LOOP_STATE.CALL_DEPTH, 0);
}

TEST_F(Procedures, ATwentyFirstNestedCallIsRefusedAndEndsTheRun) {
  run("#PRO,'ZQ'\nZQ\n#END\nZQ\nLANG,'E'\n");
  EXPECT_EQ(d->count(" +++ Fehler: Prozeduren zu tief geschachtelt (mehr als 20 Aufrufe), Ablauf abgebrochen\n"), 1);
  EXPECT_FALSE(p().RUN_FLAGS.procedure_running);
  EXPECT_EQ(p().SESSION_LOOP_STATE.CALL_DEPTH, 0);
  EXPECT_EQ(p().MESSAGE_TABLE.letter, 'E');  // the next typed command runs
}

TEST_F(Procedures, TheTenthEntryAndValuesBeyondThirtyAreRefusedWithTheWarning) {
  std::string typed = "#PRO,'ZN'\n";
  for (int k = 0; k < 11; ++k) typed += "AKOP\n";
  typed += "#END\n#PRO,'ZV'\nAXEN,1\nAXEN,2\nAXEN,3\nAXEN,4\n#END\nLISP,'ZN'\n*\n";
  run(typed);
  EXPECT_EQ(d->count(" --- Warnung: Prozedur zu lang\n"), 2);  // once per definition
  EXPECT_TRUE(d->shows_line(" ZN  : -AKOP-AKOP-AKOP-AKOP-AKOP-AKOP-AKOP-AKOP-AKOP-"));
  const ProcedureStore& s = p().PROCEDURE_STORE;
  EXPECT_EQ(s.PROC_VALUE_COUNT[2], 27);  // three of AXEN's nine values; a fourth would pass 30
  EXPECT_EQ(s.PROC_TABLE[2][5], 0);
  EXPECT_EQ(d->count("nicht verf"), 0);  // nothing was run
}

TEST_F(Procedures, SkipAndPenvStepOverTheValuesRecordedForThem) {
  run("#PRO,'ZS'\nPENV,1,2,3\nKELE,2,4,75\n#END\nZS\n");
  EXPECT_EQ(length(2), 75.0);
}

// A procedure keeps the numbers of its commands' arguments, no texts. A command that names a file
// is refused while a procedure is recorded, and one that a procedure holds from before (loaded
// from a library) is passed over with its values at the replay: no file dialog takes the lines
// typed after the procedure as file names, and no argument slot beyond the command's is read.
TEST_F(Procedures, CommandsNamingAFileAreNeitherRecordedNorReplayed) {
  run("#PRO,'ZF'\nIMPORT,'a.jix','M',1\nKELE,2,4,150\nEXPORT,'b.jix','M',1\nHCOP,'c.ps',11\n#END\nLISP,'ZF'\n*\n");
  EXPECT_TRUE(d->shows_line(" ZF  : -KELE-")) << d->output();
  for (const char* keyword : {"IMPORT", "EXPORT", "HCOP"})
    EXPECT_TRUE(d->shows_line(std::string(" +++ Fehler: Prozeduren behalten keine Dateinamen: ") + keyword +
                              " wird \xC3\xBC" "bergangen"))
        << keyword << "\n" << d->output();
  EXPECT_EQ(p().PROCEDURE_STORE.PROC_VALUE_COUNT[1], 3);

  // The row as an earlier recording left it: IMPORT with values before KELE.
  ProcedureStore& s = p().PROCEDURE_STORE;
  const int n = std::abs(p().SESSION_LOOP_STATE.ARG_COUNT[118]);
  s.PROC_TABLE[1][3] = s.PROC_TABLE[1][2];
  s.PROC_TABLE[1][2] = 118;
  s.PROC_TABLE[1][4] = 0;
  for (int k = 1; k <= n; ++k) s.PROC_VALUES[1][k] = 1.0;
  s.PROC_VALUES[1][n + 1] = 2.0;
  s.PROC_VALUES[1][n + 2] = 4.0;
  s.PROC_VALUES[1][n + 3] = 90.0;
  s.PROC_VALUE_COUNT[1] = n + 3;
  d->t.in.clear();
  d->t.in.str("ZF\nJ\nLANG,'E'\n");
  p().OUTPUT_PATH.input_ended = false;
  d->run();
  EXPECT_EQ(d->count("Dateinamen: IMPORT"), 2) << d->output();
  EXPECT_EQ(length(2), 90.0) << "KELE took its own values";
  EXPECT_FALSE(std::filesystem::exists(d->t.dir.path / "J"));
  EXPECT_EQ(p().MESSAGE_TABLE.letter, 'E') << "the line after the procedure is a command";
}

TEST_F(Procedures, ANameOfACommandIsRefusedAndAnEmptyDefinitionDeletesTheProcedure) {
  run("#PRO,'KELE'\nAKOP\n#END\n#PRO,'ZE'\n#END\n");
  EXPECT_TRUE(d->shows_line(" +++ Fehler: Prozedurname *KELE* ist Anweisungsname"));
  EXPECT_EQ(d->count("AKOP"), 0);  // dropped, neither recorded nor run
  EXPECT_TRUE(d->shows_line(" Prozedur wurde gel\xC3\xB6scht"));
  EXPECT_EQ(p().STATUS_FLAGS.PROC_COUNT, 0);
  EXPECT_TRUE(current_command_record(p()).CMD_KEYWORDS[181].is_blank());
  EXPECT_FALSE(p().STATUS_FLAGS.PROC_RECORDING);
}

TEST_F(Procedures, KproOffersTheValuesAndAnEmptyAnswerLeavesNoPendingPhase) {
  run("#PRO,'ZK'\nKELE,1,4,50\n#END\n"
      "KPRO,'ZK',1\n*\n"                  // offered, answered with nothing: the command ends
      "KPRO,'ZK',1\n2,4,60\n*\n"          // offered again (a new choice, not a store), then edited
      "KPRO,'ZK',3\n*\nKPRO,'X',1\n*\n"   // the end mark and an unknown name
      "LISP,'ZK'\n*\n");
  EXPECT_EQ(d->count(" Element-Nr, Parameter-Nr, Wert: "), 2);
  EXPECT_TRUE(d->shows_line(" +++ Fehler: falscher Index  3"));
  EXPECT_TRUE(d->shows_line(" Prozedurname unbekannt"));
  EXPECT_TRUE(d->shows_line("    2.000000   4.000000  60.000000"));
  EXPECT_EQ(p().PROCEDURE_STORE.kpro_phase, 1);
}

TEST_F(Procedures, ContAsksForTheLoopValueWithItsOwnQuestionAndRestartsTheProcedure) {
  run("#PRO,'ZL'\nIELE,2,4,1\nCONT\n#END\nZL\n5\n*\nLISP,'ZL'\n*\n");
  EXPECT_EQ(d->count(" Neuer Schleifenwert: "), 2);  // after the first pass and after the restart
  EXPECT_EQ(p().PROCEDURE_STORE.PROC_LOOP_POS[1], 3);
  EXPECT_TRUE(d->shows_line("    2.000000   4.000000   5.000000"));
}

TEST_F(Procedures, ContOutsideAProcedureDoesNothing) {
  run("CONT\n");
  EXPECT_EQ(d->count("Schleifenwert"), 0);
  EXPECT_EQ(d->state, 1);
}

TEST_F(Procedures, LibraryErrorsOfSavpAndLespEndTheCommandWithTheirReport) {
  run("SAVP\nLESP\n", false);
  EXPECT_TRUE(d->shows_line(" +++ Fehler: SAVP mit ierr=1 aus ramdat beendet"));
  EXPECT_TRUE(d->shows_line(" +++ Fehler: LESP mit ierr=1 aus ramdat beendet"));
}

TEST_F(Procedures, PackedSetComesBackWithNamesInTheirSlotsAndSinglePrecisionValues) {
  run("#PRO,'ONE'\nKELE,1,4,0.1\n#END\n#PRO,'TWO'\nKELE\n*\nONE\n#END\n");
  const int length = SAVP(p());
  ASSERT_GT(length, 4);
  EXPECT_EQ(p().RESULT_BUFFER.tag(), "  44    ");

  // Into a program that has a procedure of its own in slot 181 and three more names.
  DispatcherDriver other("#PRO,'OLD'\nAKOP\n#END\n#PRO,'X2'\nAKOP\n#END\n#PRO,'X3'\nAKOP\n#END\n");
  other.start(false);
  other.run();
  Program& q = other.p;
  q.RESULT_BUFFER = p().RESULT_BUFFER;
  const ArgCountTable counts(q.SESSION_LOOP_STATE.ARG_COUNT.data(), 180);
  EXPECT_EQ(LESP(q, length, counts), 0);
  EXPECT_EQ(q.STATUS_FLAGS.PROC_COUNT, 2);
  const CommandRecord& r = current_command_record(q);
  EXPECT_EQ(r.CMD_KEYWORDS[181].trimmed(), "ONE");
  EXPECT_EQ(r.CMD_KEYWORDS[182].trimmed(), "TWO");
  EXPECT_TRUE(r.CMD_KEYWORDS[183].is_blank());
  EXPECT_EQ(procedure_name(q, 3), "ENDE");
  const ProcedureStore& s = q.PROCEDURE_STORE;
  EXPECT_EQ(s.PROC_VALUES[1][3], static_cast<double>(0.1f));
  EXPECT_EQ(s.PROC_TABLE[2][3], -1);  // TWO calls ONE
  EXPECT_TRUE(s.PROC_ASK[2][2]);      // TWO's KELE was recorded without arguments
  EXPECT_FALSE(s.PROC_ASK[1][2]);

  // A damaged set changes nothing.
  q.RESULT_BUFFER.set_word(4, 99);  // 99 procedures
  EXPECT_EQ(LESP(q, length, counts), 5);
  EXPECT_EQ(q.STATUS_FLAGS.PROC_COUNT, 2);
}

}  // namespace
}  // namespace tarvo

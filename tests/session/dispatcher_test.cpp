// The dispatcher through its real calling protocol: the start-up with its status line, the
// per-command tables, commands that ask again until "*", the protocol lines, a handler for every
// command, the unassigned numbers and the language switch.
#include "session/dispatcher.h"

#include <gtest/gtest.h>

#include "dispatcher_driver.h"
#include "interp/status_step.h"
#include "model/undo_journal.h"
#include "session/dispatch_table.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

constexpr const char* STATUS_LINE_OF_THE_LINE =
    " ganz(   3)ELLI DIM4 PNUL FIT1(0) EXPA i=0 EX= 10 EY= 20 A= 12 Q= 6 B=10.000\n";

TEST(StartUp, BannerNotesTheLibraryAndTheSystemLoadedFromIt) {
  DispatcherDriver d("");
  EXPECT_EQ(TARVO(d.p, 0), 1);
  const std::string out = d.output();
  // In this order: the banner, the library (new in the scratch folder), the start system.
  const std::size_t banner = out.find(" Start TARVO  - Version  7.07.07-W  vom  03.03.2015\n");
  const std::size_t library = out.find(" Die RIVAD-Datei \"rivad\" wurde ge\xC3\xB6" "ffnet.\n");
  const std::size_t system = out.find(" Name: -BB- - save am  05.03.2015  mit Version  7.07.07\n"
                                      " Text: Zwei Biegemagnete samt Quadrupole (achromatisch)");
  ASSERT_NE(banner, std::string::npos) << out;
  ASSERT_NE(library, std::string::npos) << out;
  ASSERT_NE(system, std::string::npos) << out;
  EXPECT_LT(banner, library);
  EXPECT_LT(library, system);
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 27);
  // The protocol file and the macro log are open; the macro log starts with a blank record.
  EXPECT_TRUE(d.p.RUN_FLAGS.protocol_on());
  EXPECT_TRUE(d.p.RUN_FLAGS.command_log_on());
  EXPECT_EQ(d.written("log.mak", 64), " \n");
}

TEST(StartUp, WithoutALibraryTheFirstExampleIsTheSystemInMemory) {
  DispatcherDriver d("");
  d.no_library();
  EXPECT_EQ(TARVO(d.p, 0), 1);
  EXPECT_TRUE(d.shows_line(" --- Warnung: \"save\" geht nicht, es gibt keine \"rivad\"-Datei."));
  EXPECT_EQ(d.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), "-2D-");
  EXPECT_EQ(d.p.SYSTEM_LIBRARY_DIRECTORY.STORED_NAME.view(), "-2D-");
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 10);
}

TEST(StartUp, AnyUnknownStateRunsTheStartUpAgain) {
  for (int state : {5, 400}) {
    DispatcherDriver d("");
    EXPECT_EQ(TARVO(d.p, state), 1);
    EXPECT_EQ(d.count(" Start TARVO"), 1);
  }
}

TEST(StartUp, ArgumentTablesWithTheirOverrides) {
  DispatcherDriver d("");
  TARVO(d.p, 0);
  const SessionLoopState& s = d.p.SESSION_LOOP_STATE;
  struct Case {
    int command;
    int arg_count;
    int no_arg_action;
  };
  const Case cases[] = {
      {1, 3, 3},    // KELE: an empty answer closes the undo step
      {14, 0, 0},   // RECH reads its one value in its own question
      {26, 3, 0},   // PROT acts also without an answer
      {31, 2, 2},   // VSTD
      {53, -1, 1},  // SKIP and PENV read their own arguments
      {63, -3, 1},
      {57, 9, 0},   // INPU
      {102, 9, 1},  // AXEN
      {7, 4, 1},    // AELE
      {11, 0, 0},   // CURS, TEXT, CONT, REPORT: no argument records for the dispatcher
      {15, 0, 0},
      {81, 0, 0},
      {155, 0, 0},
      {170, 0, 0},  // unassigned
      {180, 0, 0},  // STOP
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.ARG_COUNT[c.command], c.arg_count) << c.command;
    EXPECT_EQ(s.NO_ARG_ACTION[c.command], c.no_arg_action) << c.command;
  }
}

TEST(StatusLine, FieldsTooNarrowForTheirValuesShowAsterisks) {
  DispatcherDriver d("");
  Program& p = d.p;
  p.ELEMENT_TABLE.count = 10002;
  p.CALC_CONTROL.END_ELEMENT = 10002;
  p.CALC_CONTROL.CALCULATION_MODE = 2;
  p.CALC_CONTROL.CALC_DIMENSION = 6;
  p.CALC_CONTROL.SEPARATE_PARTICLE = true;
  p.CALC_CONTROL.ACTIVE_FIT_SET = 2;
  p.CALC_CONTROL.FIT_ROW_COUNT = 3;
  p.CALC_CONTROL.COMPRESSION_STATE = 4;
  p.BEAM_STATE.BEAM_CURRENT = -1.0;
  p.BEAM_STATE.horizontal_emittance = 1000.0;
  p.BEAM_STATE.vertical_emittance = 9.5;
  p.BEAM_STATE.mass_number = 999.5;
  p.BEAM_STATE.charge_state = -1.0;
  p.BEAM_STATE.velocity = -100.0;
  install_dispatcher(p);
  STATZ(p, 6);
  EXPECT_NE(d.output().find(" ganz(****)PUMA DIM6 PREL FIT2(3) KOMP i>0 EX=*** EY= 10 A=*** Q=-1 B=******\n"),
            std::string::npos)
      << d.output();
  // A part of the line: "teil".
  p.CALC_CONTROL.END_ELEMENT = 5;
  STATZ(p, 6);
  EXPECT_NE(d.output().find(" teil(   4)"), std::string::npos);
}

TEST(StatusStep, ShownAtMostOncePerRecomputation) {
  DispatcherDriver d("");
  int shown = 0;
  d.p.STATUS_STEP.STATUP = [&shown](Program&, int k) { shown += k < 0 ? 1 : 100; };
  STATZ(d.p, -1);  // nothing has been recomputed yet
  EXPECT_EQ(shown, 0);
  STATZ(d.p, 0);
  EXPECT_EQ(shown, 0);
  STATZ(d.p, -1);
  STATZ(d.p, -1);
  EXPECT_EQ(shown, 1);
  STATZ(d.p, 6);
  EXPECT_EQ(shown, 101);
}

TEST(Commands, KeleAsksAgainUntilStarAndFormsOneUndoStep) {
  DispatcherDriver d("KELE,1,4,150\n2,4,250\n*\n");
  d.build_line();
  d.run();
  // Each group is followed by the question for the next; "*" ends the command.
  EXPECT_EQ(d.count(" Element-Nr, Parameter-Nr, Wert: "), 2);
  EXPECT_EQ(d.count(" Gib Anweisungen: "), 2);
  EXPECT_EQ(d.state, 1);
  ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.param(2, 4), 150.0);
  EXPECT_EQ(t.param(3, 4), 250.0);
  // Both changes are one undo step.
  EXPECT_GT(UNDO_BACK(d.p, 0), 0);
  EXPECT_EQ(t.param(2, 4), 100.0);
  EXPECT_EQ(t.param(3, 4), 200.0);
}

TEST(Commands, ProtocolLinesOfDispatchedAndRecordedCommands) {
  DispatcherDriver d("AKOP\n#PRO,'ZP'\nAKOP\n#END\n");
  d.run();
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("          AKOP            \n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("          *AKOP            \n"), std::string::npos) << prot;
  EXPECT_NE(prot.find(" *Die Prozedur *ZP  * wurde erzeugt"), std::string::npos) << prot;
}

// Every command of the table has its handler (so none answers that it is not available).
TEST(Commands, EveryCommandHasItsHandler) {
  for (int n = 1; n <= 164; ++n) EXPECT_TRUE(command_available(n)) << n;
  EXPECT_TRUE(command_available(180));
}

TEST(Commands, UnassignedNumbersOnlyEndTheCommand) {
  DispatcherDriver d("");
  TARVO(d.p, 0);
  const std::size_t before = d.output().size();
  for (int n = 165; n <= 179; ++n) {
    d.p.ARG_RECORD.command = n;
    EXPECT_EQ(TARVO(d.p, 1), 1);
  }
  EXPECT_EQ(d.output().size(), before);
  EXPECT_TRUE(command_available(170));
}

TEST(LoggingSwitches, ProtSwitchesListingPagingEchoAndCardOutput) {
  DispatcherDriver d("PROT,1,1,1\nAKOP\nPROT,-1,0,0\nAKOP\n");
  d.run();
  Program& p = d.p;
  // The echo of the typed line follows its prompt in the command window, once; the card file got it.
  EXPECT_EQ(d.count(" Gib Anweisungen: AKOP\n"), 1);
  EXPECT_EQ(d.written("punch", 7), "AKOP\nPROT,-1,0,0\n");
  EXPECT_FALSE(p.CALC_CONTROL.INPUT_LISTING_SWITCH);
  EXPECT_EQ(p.OUTPUT_PATH.page_length, 1000000);
  for (const EchoUnit& e : p.INPUT_PROTOCOL.ECHO_UNITS) EXPECT_EQ(e.unit, 0);
  EXPECT_TRUE(p.RUN_FLAGS.protocol_on());  // PROT leaves the protocol file alone
  // The macro log holds the input lines only, so that it can be run again.
  EXPECT_EQ(d.written("log.mak", 64), " \nPROT,1,1,1\nAKOP\nPROT,-1,0,0\nAKOP\n");
}

TEST(LoggingSwitches, ProtWithoutAnswerActsOnTheValuesItsSlotsHold) {
  DispatcherDriver d("PROT,1,0,0\nPROT\n*\n");
  d.run();
  EXPECT_TRUE(d.p.CALC_CONTROL.INPUT_LISTING_SWITCH);
  EXPECT_EQ(d.p.OUTPUT_PATH.page_length, 500);
  EXPECT_EQ(d.state, 1);
}

TEST(LoggingSwitches, TextTakesTheRunCommentAndModeShowsTheStatusLine) {
  DispatcherDriver d("TEXT\nStrahl nach Cave A\nMODE\nPLAK\nZEIT\n");
  d.build_line();
  d.run();
  EXPECT_EQ(d.p.SYSTEM_TITLE.RUN_COMMENT.trimmed(), "Strahl nach Cave A");
  EXPECT_EQ(d.count(" Text: "), 2);  // the start system's title, then TEXT's question
  EXPECT_NE(d.written("prot", 2).find("+" + std::string(50, ' ') + "Strahl nach Cave A" + std::string(54, ' ') + "\n"),
            std::string::npos);
  EXPECT_EQ(d.count(STATUS_LINE_OF_THE_LINE), 1);  // after MODE
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Akzeptanz undefiniert"));
  EXPECT_TRUE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0]);
  EXPECT_TRUE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1]);
  // The first ZEIT reports the time since the start twice.
  EXPECT_TRUE(d.shows_line(" cpu-Zeit:   0.000 sek. - insgesamt:   0.000 Sekunden"));
}

TEST(LoggingSwitches, PlakWithAnAcceptanceInOnePlane) {
  DispatcherDriver d("PLAK\n");
  d.p.PLOT_RANGE_SET.ACCEPTANCE_PRESENT = true;
  d.p.PLOT_RANGE_SET.ACCEPTANCE_DEFINED = {true, false};
  d.run();
  EXPECT_EQ(d.count("Akzeptanz undefiniert"), 0);
  EXPECT_FALSE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0]);
  EXPECT_TRUE(d.p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1]);
}

TEST(Commands, StopEndsTheProgramThroughTheCloseDown) {
  DispatcherDriver d("STOP\nAKOP\n");
  d.run();
  EXPECT_TRUE(d.stopped);
  EXPECT_EQ(d.count("AKOP"), 0);  // nothing is read after STOP
}

TEST(Language, SwitchingChangesPromptsAndMessagesAndAnUnknownLetterKeepsTheLanguage) {
  DispatcherDriver d("LANG,'E'\nLANG\n'F'\nLANG,'d'\nLANG\n*\n");
  d.run();
  EXPECT_EQ(d.commands_output(),
            " Gib Anweisungen:  enter command:  dialog language ('D'=german, 'E'=english):  enter command: "
            " Gib Anweisungen:  Dialogsprache ('D'=deutsch, 'E'=englisch):  Gib Anweisungen: ");
  EXPECT_EQ(d.p.MESSAGE_TABLE.letter, 'D');
}

TEST(Language, EachLanguageRemembersItsOwnLastLanguageArgument) {
  // LANG,'e' in German leaves German's default at "e"; English's stays "D", the delivered one.
  DispatcherDriver d("LANG,'e'\nLANG,\n");
  d.run();
  EXPECT_EQ(d.p.MESSAGE_TABLE.letter, 'D');
}

}  // namespace
}  // namespace tarvo

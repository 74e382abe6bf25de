#include "model/undo_journal.h"

#include <gtest/gtest.h>

#include "model/element_stretches.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

struct UndoTest : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;
  UndoTest() { table.count = 10; }

  void change_param(int slot, int element, double value) {
    UNDO_MERK(p, UNDO_PARAMETER, slot, element);
    table.slot(element, slot) = value;
  }
  void change_code(int word, int element, int value) {
    UNDO_MERK(p, UNDO_CODE, word, element);
    table.code(element, word) = value;
  }
};

TEST_F(UndoTest, UndoAndRedoAcrossAMultiChangeStep) {
  change_param(2, 3, 100.0);
  change_code(1, 4, 5);
  UNDO_CLOSE(p);
  // Second step: three changes, one target twice.
  change_param(1, 3, 0.5);
  change_param(1, 3, 0.7);
  change_code(1, 4, -5);
  UNDO_CLOSE(p);
  EXPECT_EQ(UNDO_STATE(p), 1);

  EXPECT_EQ(UNDO_BACK(p, 0), 2);
  // The target recorded twice ends in its state before the step.
  EXPECT_EQ(table.slot(3, 1), 0.0);
  EXPECT_EQ(table.type(4), 5);
  EXPECT_EQ(table.slot(3, 2), 100.0);
  EXPECT_EQ(UNDO_STATE(p), 3);
  EXPECT_EQ(UNDO_BACK(p, 0), 1);
  EXPECT_EQ(table.slot(3, 2), 0.0);
  EXPECT_EQ(table.type(4), 0);
  EXPECT_EQ(UNDO_BACK(p, 0), 0);

  EXPECT_EQ(UNDO_FORWARD(p, 0), 2);
  EXPECT_EQ(UNDO_FORWARD(p, 0), 3);
  EXPECT_EQ(table.slot(3, 1), 0.7);
  EXPECT_EQ(table.type(4), -5);
  EXPECT_EQ(table.slot(3, 2), 100.0);
  EXPECT_EQ(UNDO_FORWARD(p, 0), 0);
  EXPECT_EQ(p.UNDO_JOURNAL.SET_COUNTER, 3);
}

TEST_F(UndoTest, RecordingAfterAnUndoGivesUpTheRedo) {
  change_param(1, 2, 1.0);
  UNDO_CLOSE(p);
  change_param(1, 2, 2.0);
  UNDO_CLOSE(p);
  UNDO_BACK(p, 0);
  change_param(1, 5, 9.0);
  UNDO_CLOSE(p);
  EXPECT_EQ(UNDO_STATE(p), 1);
  EXPECT_EQ(UNDO_FORWARD(p, 0), 0);
  EXPECT_EQ(p.UNDO_JOURNAL.RECORDS[static_cast<std::size_t>(p.UNDO_JOURNAL.JE)].SET_NO, 2);
}

TEST_F(UndoTest, ForgottenCloseIsMadeUpWithAMessage) {
  change_param(1, 2, 4.0);
  EXPECT_EQ(UNDO_BACK(p, 0), 1);
  EXPECT_EQ(table.slot(2, 1), 0.0);
  EXPECT_NE(t.output().find(" +++ merk_dir_das hat gefehlt; nachgeholt."), std::string::npos);
}

TEST_F(UndoTest, ClearEmptiesAndCloseWithoutRecordsChangesNothing) {
  change_param(1, 2, 4.0);
  UNDO_CLOSE(p);
  const int counter = p.UNDO_JOURNAL.SET_COUNTER;
  UNDO_CLOSE(p);
  EXPECT_EQ(p.UNDO_JOURNAL.SET_COUNTER, counter);
  UNDO_REDO(p);
  EXPECT_EQ(UNDO_STATE(p), 0);
  EXPECT_EQ(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(table.slot(2, 1), 4.0);
  EXPECT_EQ(UNDO_BACK(p, -1), -1);
  EXPECT_EQ(UNDO_BACK(p, 7), -1);
}

TEST_F(UndoTest, AFullRingDropsTheOldestSetsWhole) {
  p.RUN_FLAGS.trace_level = 0;
  for (int set = 0; set < 3000; ++set) {
    change_param(1, 2, set);
    change_param(2, 2, set);
    UNDO_CLOSE(p);
  }
  const UndoJournal& u = p.UNDO_JOURNAL;
  EXPECT_EQ(u.RECORDS[static_cast<std::size_t>(u.JA)].SET_NO, 0);
  int undone = 0;
  while (UNDO_BACK(p, 0) > 0) ++undone;
  // 4095 records after the boundary hold 2047 whole sets.
  EXPECT_EQ(undone, 2047);
  EXPECT_EQ(table.slot(2, 1), 3000 - 2047 - 1);
}

TEST_F(UndoTest, SuspendedRecordingLeavesTheJournalAlone) {
  {
    UndoSuspension pause(p);
    change_param(1, 2, 3.0);
  }
  UNDO_CLOSE(p);
  EXPECT_EQ(UNDO_STATE(p), 0);
  EXPECT_FALSE(p.UNDO_JOURNAL.SET_OPEN);
}

TEST_F(UndoTest, StartBeamEntriesAreRecordedAndWrittenBack) {
  UNDO_MERK(p, UNDO_BEAM, 1, 1);
  p.BEAM_STATE.S(1, 1) = 2.5;
  UNDO_CLOSE(p);
  UNDO_BACK(p, 0);
  EXPECT_EQ(p.BEAM_STATE.S(1, 1), 0.0);
  UNDO_FORWARD(p, 0);
  EXPECT_EQ(p.BEAM_STATE.S(1, 1), 2.5);
}

// A structural edit recorded as a table step: the stretch copy inside it keeps the journal, one
// undo gives the line back with its length and end element, redo makes the edit again, and a
// parameter step after it is undone and redone in its turn. The steps before the edit are given up.
TEST_F(UndoTest, TableStepTakesAStructuralEditBackAsOneStep) {
  table.type(1) = 16;
  for (int i = 2; i <= 10; ++i) {
    table.type(i) = 2;
    table.param(i, 4) = 100.0 * i;
    table.label(i) = "E" + std::to_string(i);
  }
  p.CALC_CONTROL.END_ELEMENT = 9;
  change_param(2, 3, 50.0);
  UNDO_CLOSE(p);
  {
    const UndoTableStep step(p, 4);
    EXPECT_EQ(COPELE(p, 4, 5, 10), 0);
    table.type(4) = 3;
  }
  EXPECT_EQ(table.count, 12);
  change_param(2, 12, 7.0);
  UNDO_CLOSE(p);
  EXPECT_EQ(UNDO_STATE(p), 1);

  EXPECT_GT(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(table.slot(12, 2), 500.0);
  EXPECT_GT(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(table.count, 10);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 9);
  EXPECT_EQ(table.type(4), 2);
  EXPECT_EQ(table.label(10).trimmed(), "E10");
  EXPECT_EQ(table.slot(3, 2), 50.0);
  EXPECT_EQ(UNDO_BACK(p, 0), 0);

  EXPECT_GT(UNDO_FORWARD(p, 0), 0);
  EXPECT_EQ(table.count, 12);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, 12);
  EXPECT_EQ(table.type(4), 3);
  EXPECT_EQ(table.label(12).trimmed(), "E5");
  EXPECT_EQ(table.slot(12, 2), 500.0);
  EXPECT_GT(UNDO_FORWARD(p, 0), 0);
  EXPECT_EQ(table.slot(12, 2), 7.0);
  EXPECT_EQ(UNDO_FORWARD(p, 0), 0);

  // A structural edit outside a table step still clears the journal, and so does one inside a
  // table step while recording is suspended.
  COPELE_DELETE(p, 11, 12, 0, 0, 0);
  EXPECT_EQ(UNDO_STATE(p), 0);
  change_param(2, 3, 60.0);
  UNDO_CLOSE(p);
  {
    UndoSuspension pause(p);
    const UndoTableStep step(p, 4);
    COPELE(p, 4, 5, 10);
  }
  EXPECT_EQ(UNDO_STATE(p), 0);
  EXPECT_EQ(p.UNDO_JOURNAL.table_steps, 0);
}

}  // namespace
}  // namespace tarvo

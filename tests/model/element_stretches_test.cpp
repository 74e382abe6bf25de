/*
 * Exercises the stretch commands (copy, move, delete, overwrite, reverse, mirror, cyclic shift and
 * revert) on a fixture line of twelve drifts, E1..E12. Each test checks the resulting label order,
 * the end element, the table count and the returned codes. User numbers run one below table
 * indices, so E1 sits at index 2, and end_user reads END_ELEMENT the same way.
 */
#include "model/element_stretches.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "line_fixture.h"
#include "model/element_commands.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using ::testing::ElementsAre;
using testing::LineFixture;

// A line of twelve user elements labelled E1..E12, drifts whose length is their user number.
struct StretchTest : LineFixture {
  StretchTest() {
    for (int n = 1; n <= 12; ++n) drift(n, numbered("E", n));
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (int i = 2; i <= table.count; ++i) out.push_back(table.label(i).trimmed());
    return out;
  }
  int end_user() const { return p.CALC_CONTROL.END_ELEMENT - 1; }
  void record_something() {
    UNDO_MERK(p, UNDO_PARAMETER, 1, 2);
    UNDO_CLOSE(p);
  }
};

TEST_F(StretchTest, CopyBehindTheEndElementAndElsewhere) {
  EXPECT_EQ(copy_command(p, 5, NO_VALUE, NO_VALUE), 0);
  EXPECT_EQ(labels().back(), "E5");
  // The copy of E5 lands at the back, and the end element moves onto it as user 13.
  EXPECT_EQ(end_user(), 13);
  copy_command(p, 5, NO_VALUE, NO_VALUE);
  EXPECT_EQ(table.count, 15);
  EXPECT_EQ(end_user(), 14);

  table.count = 13;
  p.CALC_CONTROL.END_ELEMENT = 13;
  // Target 0 puts the copy of users 2..4 in front of E1.
  copy_command(p, 2, 4, 0);
  EXPECT_THAT(labels(), ElementsAre("E2", "E3", "E4", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E10",
                                    "E11", "E12"));
  // Target 5 lies inside the source 2..10, so 147 comes back and the count stays at 16.
  EXPECT_EQ(copy_command(p, 2, 10, 5), 147);
  EXPECT_NE(output().find(" +++ Fehler: Ziel darf nicht in der Quelle liegen"), std::string::npos);
  EXPECT_EQ(table.count, 16);
}

TEST_F(StretchTest, MoveKeepsTheCountAndFollowsTheEndElement) {
  move_command(p, 3, 4, 9);
  EXPECT_THAT(labels(), ElementsAre("E1", "E2", "E5", "E6", "E7", "E8", "E9", "E3", "E4", "E10", "E11", "E12"));
  // The end element stays on E4: it is user 9 after the move and user 4 after moving the stretch
  // back.
  EXPECT_EQ(end_user(), 9);
  move_command(p, 8, 9, 2);
  EXPECT_THAT(labels(), ElementsAre("E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E10", "E11", "E12"));
  EXPECT_EQ(end_user(), 4);
  // A move needs room for a second copy of the stretch.
  table.count = MAX_ELEMENTS - 1;
  // With one free row, the two-element stretch is refused with 148 and the line is left untouched.
  EXPECT_EQ(move_command(p, 2, 3, 5), 148);
  EXPECT_EQ(table.label(3).trimmed(), "E2");
}

TEST_F(StretchTest, DeleteMovesTheEndElementWithItsElement) {
  p.CALC_CONTROL.END_ELEMENT = 6;
  // The end element E5 was deleted, so it moves to E3 in front of the stretch; later it stays on
  // E10 when E1 goes.
  delete_command(p, 4, 6);
  EXPECT_EQ(end_user(), 3);
  EXPECT_THAT(labels(), ElementsAre("E1", "E2", "E3", "E7", "E8", "E9", "E10", "E11", "E12"));
  p.CALC_CONTROL.END_ELEMENT = 8;
  delete_command(p, 1, NO_VALUE);
  EXPECT_EQ(end_user(), 6);
}

TEST_F(StretchTest, OverwriteCopiesInRisingOrder) {
  overwrite_command(p, 4, 6, 2);
  EXPECT_THAT(labels(), ElementsAre("E1", "E4", "E5", "E6", "E5", "E6", "E7", "E8", "E9", "E10", "E11", "E12"));
  EXPECT_EQ(overwrite_command(p, 2, 6, 4), 147);
  p.CALC_CONTROL.END_ELEMENT = table.count;
  overwrite_command(p, 2, 4, NO_VALUE);  // behind the end element: clamped to the last element
  // The target clamps to user 12, so E4..E6 overwrite E12 and run on to user 14, which grows the
  // table from 13 to 15.
  EXPECT_EQ(table.count, 15);
  EXPECT_THAT(labels().back(), "E6");
  EXPECT_EQ(end_user(), 14);
}

TEST_F(StretchTest, CompressedLinesRefuseCopyButNotOverwrite) {
  p.CALC_CONTROL.COMPRESSION_STATE = 1;
  // Compression state 1 blocks copy with 165 and no new row, while overwrite still writes E2 over
  // user 3.
  EXPECT_EQ(copy_command(p, 2, 3, NO_VALUE), 165);
  EXPECT_NE(output().find(" +++ Fehler: COPY geht nicht bei komprimierten Strukturen (==>expa)"), std::string::npos);
  EXPECT_EQ(table.count, 13);
  EXPECT_EQ(overwrite_command(p, 2, 2, 3), 0);
  EXPECT_EQ(table.label(4).trimmed(), "E2");
}

TEST_F(StretchTest, StructuralEditsClearTheUndoJournalOnlyWhenTheyChangeSomething) {
  record_something();
  copy_command(p, 0, 3, NO_VALUE);  // a stretch from the line start changes nothing
  // A stretch that starts at 0 leaves the open journal set in place; a real copy empties it.
  EXPECT_EQ(UNDO_STATE(p), 1);
  copy_command(p, 2, 3, NO_VALUE);
  EXPECT_EQ(UNDO_STATE(p), 0);
}

TEST_F(StretchTest, TableLimitAndBadValues) {
  table.count = 19990;
  p.CALC_CONTROL.END_ELEMENT = 19990;
  // Ten new rows fill the table from 19990 up to MAX_ELEMENTS; one more row is refused with 2, and
  // the count is left as it was.
  EXPECT_EQ(COPELE(p, 2, 11, 19990), 0);
  EXPECT_EQ(table.count, MAX_ELEMENTS);
  table.count = 19990;
  EXPECT_EQ(COPELE(p, 2, 12, 19990), 2);
  EXPECT_EQ(table.count, 19990);
  EXPECT_EQ(copy_command(p, std::numeric_limits<double>::quiet_NaN(), 3, 4), -1);
  EXPECT_EQ(delete_command(p, NO_VALUE, 3), -1);
  EXPECT_EQ(table.count, 19990);
}

TEST_F(StretchTest, ProtocolLineHoldsTheArgumentsWithDefaults) {
  t.dir.write("prot", "");
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  p.units.open(2, o);
  p.RUN_FLAGS.protocol_switch = -1;
  copy_command(p, 5, NO_VALUE, NO_VALUE);
  p.units.close(2);
  // The missing end defaults to the start, 5, and the missing target is written as 12.
  EXPECT_NE(t.dir.read("prot").find("+                     5     5    12\n"), std::string::npos);
}

TEST_F(StretchTest, ReversingKeepsBlocksWellFormed) {
  taus_command(p, 2, 5);
  // Users 2 to 5 turn round in place; a missing end returns −1.
  EXPECT_THAT(labels(), ElementsAre("E1", "E5", "E4", "E3", "E2", "E6", "E7", "E8", "E9", "E10", "E11", "E12"));
  EXPECT_EQ(taus_command(p, 3, NO_VALUE), -1);

  table.count = 1;
  const int x = drift(1, "X");
  const int repeat = add(13, 0, 0, 2);
  const int a = drift(1, "A");
  const int b = drift(1, "B");
  add(13);
  const int mirror = add(13, 0, 0, -1);
  const int c = drift(1, "C");
  const int d = drift(1, "D");
  add(13);
  const int box = add(31, 0, 0, 1);
  drift(1, "T");
  add(31);
  const int y = drift(1, "Y");
  VARUS(p);
  // Mirroring X..Y makes the prepared walk the exact reverse of X, A,B twice, C,D forward and
  // back, Y, and the tool box contents stay out of the walk.
  EXPECT_EQ(SPIGEL(p, x, y), 0);
  VARUS(p);
  std::vector<std::string> walked;
  for (int k : walk(2, 0)) walked.push_back(table.label(k).trimmed());
  EXPECT_THAT(walked, ElementsAre("Y", "C", "D", "D", "C", "B", "A", "B", "A", "X"));
  (void)repeat, (void)mirror, (void)box, (void)a, (void)b, (void)c, (void)d;
  // A stretch that cuts a block is refused.
  EXPECT_EQ(SPIGEL(p, 2, 7), 2);
}

TEST_F(StretchTest, CyclicShiftByElementAndByPosition) {
  zykl_command(p, 5, 0);
  EXPECT_THAT(labels(), ElementsAre("E5", "E6", "E7", "E8", "E9", "E10", "E11", "E12", "E1", "E2", "E3", "E4"));
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, table.count);

  // User element 3 a drift of 200 mm, user element 4 a quadrupole of 100 mm: 250 mm from the
  // entrance of element 3 cuts the quadrupole in the middle.
  table.count = 1;
  for (int n = 1; n <= 6; ++n) drift(100, numbered("E", n));
  table.param(4, 4) = 200;
  table.type(5) = 3;
  table.param(5, 5) = 0.01;
  // 250 mm from E3's entrance passes E3's 200 mm and cuts E4 after 50 mm, so E4 appears as 50 mm
  // at the front and 50 mm at the back.
  zykl_command(p, 3, 250);
  EXPECT_THAT(labels(), ElementsAre("E4", "E5", "E6", "E1", "E2", "E3", "E4"));
  EXPECT_NEAR(table.param(2, 4), 50, 1e-12);
  EXPECT_NEAR(table.param(table.count, 4), 50, 1e-12);
  // A second shift joins the two sections first.
  zykl_command(p, 2, 70);
  // The E4 halves rejoin into 100 mm; 70 mm from E5's entrance then splits E5 into 30 mm at the
  // front and 70 mm at the back.
  EXPECT_THAT(labels(), ElementsAre("E5", "E6", "E1", "E2", "E3", "E4", "E5"));
  EXPECT_NEAR(table.param(2, 4), 30, 1e-12);
  EXPECT_NEAR(table.param(table.count, 4), 70, 1e-12);
}

TEST_F(StretchTest, CyclicShiftMergesOnlySectionsOfOneElement) {
  table.count = 1;
  for (int n = 1; n <= 4; ++n) drift(100, numbered("E", n));
  table.label(table.count) = "LAST";
  // The cut 50 mm into E2 leaves a half at each end, and the line grows by one to 6.
  zykl_command(p, 2, 50);
  // First and last are two different drifts: both stay whole.
  EXPECT_EQ(table.count, 6);
  EXPECT_THAT(labels(), ElementsAre("E2", "E3", "LAST", "E1", "E2"));
}

TEST_F(StretchTest, RevertTurnsTheLineAndStartsFromTheTurnedEndTrajectory) {
  p.BEAM_STATE.start_trajectory = {1.0, 0.002, 0.0, -0.001, 0.0, 0.0};
  VARUS(p);
  mark_for_recalculation(p.CALC_CONTROL);
  EXPECT_EQ(revert_command(p), 0);
  EXPECT_EQ(table.label(2).trimmed(), "E12");
  EXPECT_EQ(labels().back(), "E1");
  // The drifts add up to 78 mm; the kept end trajectory comes back with its slopes turned.
  const auto& v = p.BEAM_STATE.start_trajectory;
  // 1 + 78·0.002 = 1.156 in x and 0 − 78·0.001 = −0.078 in y, with both slopes negated.
  EXPECT_NEAR(v[0], 1.0 + 78.0 * 0.002, 1e-12);
  EXPECT_NEAR(v[1], -0.002, 1e-15);
  EXPECT_NEAR(v[2], -78.0 * 0.001, 1e-12);
  EXPECT_NEAR(v[3], 0.001, 1e-15);
}

}  // namespace
}  // namespace tarvo

// The compressed forms of the example system "-BB-" through the dispatcher: one undo takes back a
// whole KOMP, DRAHT or REVERT and leaves the change before it undoable; the user's end of the
// system stays through the wire and the higher-order element; turn counts beyond 16 bits are refused.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dispatcher_driver.h"
#include "model/constants.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// What a command may change: the elements, the line's extent and form, and the start beam.
struct LineState {
  int count = 0, end = 0, compression = 0, turns = 0;
  std::vector<std::array<std::int32_t, 4>> codes;
  std::vector<std::array<double, 5>> params;
  std::vector<std::string> labels;
  std::array<double, 49> beam{};

  explicit LineState(const Program& p) {
    const ElementTable& t = p.ELEMENT_TABLE;
    count = t.count;
    end = p.CALC_CONTROL.END_ELEMENT;
    compression = p.CALC_CONTROL.COMPRESSION_STATE;
    turns = p.CALC_CONTROL.PERIOD_COUNT;
    for (int i = 1; i <= t.count; ++i) {
      codes.push_back(t.ELEMENT_CODES[i]);
      params.push_back(t.ELEMENT_PARAMS[i]);
      labels.push_back(t.label(i).trimmed());
    }
    beam = p.BEAM_STATE.BEAM_MATRIX;
  }
  bool operator==(const LineState&) const = default;
};

// "-BB-" loaded, and its first quadrupole QF1 (element 2) set to 0.004 as one undo step.
struct TwoBends : ::testing::Test {
  DispatcherDriver d{"SKIP,'-BB-'\nKELE,2,5,0.004\n*\n"};
  TwoBends() { d.run(); }
  void type(const std::string& lines) {
    d.type_more(lines);
    d.run();
  }
  double qf1() const { return d.p.ELEMENT_TABLE.param(3, 5); }
};

TEST_F(TwoBends, OneUndoTakesBackTheWholeCommandAndTheChangeBeforeItStays) {
  struct Case {
    const char* command;
    int compression;  // the form the command leaves
  };
  for (const Case& k : {Case{"KOMP,1", 1}, Case{"DRAHT", 2}, Case{"REVERT", 0}}) {
    SCOPED_TRACE(k.command);
    type("SKIP,'-BB-'\nKELE,2,5,0.004\n*\n");
    ASSERT_NEAR(qf1(), 0.004, 1e-12);
    const LineState before(d.p);
    type(std::string(k.command) + "\n");
    const LineState after(d.p);
    EXPECT_EQ(after.compression, k.compression);
    ASSERT_FALSE(after == before);

    type("TEST,17,2\n");  // one undo
    EXPECT_TRUE(LineState(d.p) == before);
    EXPECT_NEAR(qf1(), 0.004, 1e-12);
    type("TEST,17,2\n");  // the change before the command
    EXPECT_EQ(qf1(), static_cast<double>(0.0036f));
    // Redone, the command's result is back whole, and EXPA finds the form it expects.
    EXPECT_GT(UNDO_FORWARD(d.p, 0), 0);
    EXPECT_GT(UNDO_FORWARD(d.p, 0), 0);
    EXPECT_TRUE(LineState(d.p) == after);
    type("EXPA\n");
    EXPECT_EQ(d.p.CALC_CONTROL.COMPRESSION_STATE, 0);
    EXPECT_EQ(d.p.ELEMENT_TABLE.count, before.count);
    EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, before.end);
  }
}

TEST_F(TwoBends, WireAndHigherOrderElementKeepTheUsersEndOfTheSystem) {
  // "-BB-" ends at element 13 (table position 14) of its 26.
  ASSERT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 14);
  ASSERT_EQ(d.p.ELEMENT_TABLE.count, 27);
  type("DRAHT\nEXPA\n");
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 14);
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 27);

  // The path length of the stretch up to the end: drifts and quadrupoles by their length, the
  // dipoles by radius times angle, the pole faces (type 7) without length.
  const ElementTable& t = d.p.ELEMENT_TABLE;
  double stretch = 0.0;
  for (int i = 2; i <= 14; ++i) {
    if (t.type(i) == 2 || t.type(i) == 3) stretch += t.param(i, 4);
    if (t.type(i) == 5) stretch += t.param(i, 5) * t.param(i, 4) * DEGREE;
  }
  ASSERT_NEAR(stretch, 5823.6, 0.1);
  type("MKOMP,1\n");
  ASSERT_EQ(d.p.CALC_CONTROL.COMPRESSION_STATE, 4);
  EXPECT_EQ(t.label(2).trimmed(), "T-Matrix 1");
  EXPECT_NEAR(t.param(2, 4), stretch, 1e-3);
  type("EXPA\n");
  EXPECT_EQ(d.p.CALC_CONTROL.END_ELEMENT, 14);
  EXPECT_EQ(d.p.ELEMENT_TABLE.count, 27);
}

TEST_F(TwoBends, TurnCountsBeyondSixteenBitsAreRefused) {
  for (const char* turns : {"40000", "65537", "100000000000"}) {
    type(std::string("KOMP,") + turns + "\n");
    EXPECT_EQ(d.p.CALC_CONTROL.COMPRESSION_STATE, 0) << turns;
  }
  EXPECT_TRUE(d.shows_line(" +++ Fehler: KOMP: höchstens 32767 Umläufe, nicht      40000"));
  EXPECT_TRUE(d.shows_line(" +++ Fehler: KOMP: höchstens 32767 Umläufe, nicht      65537"));
  type("KOMP,32767\n");
  EXPECT_EQ(d.p.CALC_CONTROL.COMPRESSION_STATE, 1);
  EXPECT_EQ(d.p.CALC_CONTROL.PERIOD_COUNT, 32767);
  type("KOMP,40000\n");
  EXPECT_EQ(d.p.CALC_CONTROL.PERIOD_COUNT, 32767);
}

}  // namespace
}  // namespace tarvo

#include "model/element_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "line_fixture.h"
#include "model/preparation_pass.h"

namespace tarvo {
namespace {

using ::testing::ElementsAre;
using testing::LineFixture;

struct WalkTest : LineFixture {
  // A block around the elements added by `body`, paired as the preparation pass pairs it.
  template <class Body>
  std::pair<int, int> block(int passes, Body body) {
    const int open = add(13, 0, 0, passes);
    body();
    const int close = add(13);
    table.link(open) = close;
    table.link(close) = open;
    return {open, close};
  }
  std::pair<int, int> tool_box_pair(int open, int close) {
    table.link(open) = close;
    table.link(close) = open;
    return {open, close};
  }
};

TEST_F(WalkTest, BlocksRepeatAndMirroredBlocksRunForwardThenBackward) {
  int a = 0, b = 0, c = 0;
  block(3, [&] {
    a = add(2, 1);
    b = add(3, 1);
  });
  const int after = drift(5);
  EXPECT_THAT(walk(2, 0), ElementsAre(a, b, a, b, a, b, after));

  LineFixture& f = *this;
  f.table.count = 1;
  block(-1, [&] {
    a = add(2, 1);
    b = add(3, 1);
    c = add(2, 2);
  });
  EXPECT_THAT(walk(2, 0), ElementsAre(a, b, c, c, b, a));
}

TEST_F(WalkTest, ReferencesCallBlocksAndSingleElementsInPlace) {
  const int box_open = add(31, 0, 0, 1);
  int a = 0, b = 0;
  const auto [open, close] = block(1, [&] {
    a = add(2, 1);
    b = add(3, 1);
  });
  const int box_close = add(31);
  tool_box_pair(box_open, box_close);
  const int call_block = add(14, 0, 0, 0, "R1");
  table.link(call_block) = open;
  const int between = drift(2);
  const int call_single = add(14, 0, 0, 0, "R2");
  table.link(call_single) = b;
  const int last = drift(3);
  // The tool box and everything in it is jumped over; references deliver what they call.
  EXPECT_THAT(walk(1, 0), ElementsAre(1, a, b, between, b, last));
  // A walk of just the reference yields the called block, then ends.
  EXPECT_THAT(walk(call_block, call_block), ElementsAre(a, b));
  EXPECT_EQ(NEXTEL(p), 0);
}

TEST_F(WalkTest, TildeLabelsInheritTheReferenceAndReversedCallsAreFlagged) {
  const int box_open = add(31, 0, 0, 1);
  int tilde = 0;
  const auto [open, close] = block(1, [&] { tilde = add(3, 1, 0.1, 0, "~"); });
  tool_box_pair(box_open, add(31));
  const int reversed_call = add(14, 0, 0, 0, "CALLER", -1);
  table.link(reversed_call) = open;
  const int after = drift(1, "D1");
  const int plain_call = add(14, 0, 0, 0, "PLAIN");
  table.link(plain_call) = open;

  NEXTEL_START(p, 2, 0, 1, 1);
  EXPECT_EQ(NEXTEL(p), tilde);
  const WalkRecord& r = p.ELEMENT_WALK.WALK_RECORD;
  EXPECT_EQ(p.ELEMENT_WALK.WALK_LABEL.trimmed(), "CALLER");
  EXPECT_EQ(r.REC_ELEMENT, reversed_call);
  EXPECT_EQ(r.REC_INDEX, tilde);
  EXPECT_TRUE(r.REC_REVERSED);
  // The flag ends with the called block: the drift after the call is walked as before it.
  EXPECT_EQ(NEXTEL(p), after);
  EXPECT_FALSE(r.REC_REVERSED);
  EXPECT_EQ(NEXTEL(p), tilde);
  EXPECT_FALSE(r.REC_REVERSED);
  EXPECT_EQ(NEXTEL(p), 0);
  EXPECT_FALSE(p.CALC_CONTROL.CALL_REVERSED);
}

TEST_F(WalkTest, EndElementRules) {
  int a = 0;
  const auto [open, close] = block(2, [&] { a = add(2, 1); });
  const int after = drift(1);
  // All passes of a block are walked when its closing bracket is the end element.
  EXPECT_THAT(walk(2, close), ElementsAre(a, a));
  // The end inside a block ends the walk the first time it is reached.
  EXPECT_THAT(walk(2, a), ElementsAre(a));
  // A count limit: to = −2 delivers two elements.
  EXPECT_THAT(walk(2, -2), ElementsAre(a, a));
  // from = −4: elements below index 4 are passed over but counted.
  EXPECT_THAT(walk(-4, 0), ElementsAre(after));
  EXPECT_EQ(p.ELEMENT_WALK.WALK_RECORD.REC_COUNT, 4);  // element 1, a twice, after
  EXPECT_TRUE(walk(after, a).empty());
}

TEST_F(WalkTest, MaskedSwitchedOffAndNonOpticalElements) {
  const int masked = add(757, 100);
  const int off = add(-2, 100);
  const int attribute = add(38);
  const int generator = add(39);
  const int d = drift(1);
  EXPECT_THAT(walk(2, 0, 1), ElementsAre(d));
  EXPECT_THAT(walk(2, 0, 2), ElementsAre(masked, d));
  NEXTEL_START(p, 2, 0, 1, 2);
  NEXTEL(p);
  EXPECT_EQ(p.ELEMENT_WALK.WALK_TYPE, 757);
  (void)off;
  (void)attribute;
  (void)generator;

  // Switched-off block brackets make their stretch appear once, in line.
  table.count = 1;
  int a = 0;
  const auto [open, close] = block(3, [&] { a = add(2, 1); });
  table.type(open) = -13;
  EXPECT_THAT(walk(2, 0), ElementsAre(a));
}

TEST_F(WalkTest, UnpairedBracketsAndWalksStartingInsideABlockTerminate) {
  // Brackets as they stand before any preparation pass: no links, odd subtypes.
  add(13, 0, 0, -5);
  const int a = drift(1);
  add(13);
  add(13);
  const int b = drift(2);
  const int stray_reference = add(14);
  table.link(stray_reference) = stray_reference;
  EXPECT_THAT(walk(2, 0), ElementsAre(a, b));

  // A walk that starts inside a block, and a reference to that block later in the same walk.
  table.count = 1;
  const int box_open = add(31, 0, 0, 1);
  int x = 0, y = 0;
  const auto [open, close] = block(2, [&] {
    x = add(2, 1);
    y = add(2, 2);
  });
  tool_box_pair(box_open, add(31));
  const int call = add(14);
  table.link(call) = open;
  const int tail = drift(3);
  EXPECT_THAT(walk(y, 0), ElementsAre(y, x, y, x, y, tail));
}

TEST_F(WalkTest, ABlockThatCallsItselfIsWalkedOnce) {
  int a = 0, inner_call = 0;
  const auto [open, close] = block(-1, [&] {
    a = add(2, 1);
    inner_call = add(14);
  });
  table.link(inner_call) = open;
  const int after = drift(1);
  // Following the inner reference would repeat the block within itself up to the nesting limit.
  EXPECT_THAT(walk(2, 0), ElementsAre(a, a, after));
}

TEST_F(WalkTest, NestingStopsAtSixteenLevels) {
  std::vector<int> opens;
  for (int level = 0; level < 17; ++level) opens.push_back(add(13, 0, 0, 2));
  const int inner = drift(1);
  for (int level = 16; level >= 0; --level) {
    const int close = add(13);
    table.link(opens[static_cast<std::size_t>(level)]) = close;
    table.link(close) = opens[static_cast<std::size_t>(level)];
  }
  int count = 0;
  NEXTEL_START(p, 2, 0, 1, 1);
  while (NEXTEL(p) == inner) ++count;
  // The seventeenth block is walked once, in line: 2^16 deliveries, not 2^17.
  EXPECT_EQ(count, 65536);
}

TEST_F(WalkTest, VobisWidensRangesToWholeBlocks) {
  drift(1);
  const auto outer = block(1, [&] {
    drift(1);
    block(2, [&] { drift(1); });
    drift(1);
  });
  drift(1);
  const int box_open = add(31, 0, 0, 1);
  const int in_box = drift(1);
  const int box_close = add(31);
  tool_box_pair(box_open, box_close);
  drift(1);
  p.ELEMENT_WALK.WALK_FIRST_BLOCK = outer.first;
  int from = outer.first + 4;  // inside the inner block
  int to = in_box;
  VOBIS(p, from, to);
  EXPECT_EQ(from, outer.first);
  EXPECT_EQ(to, box_close);
  int whole_from = 1, whole_to = 0;
  VOBIS(p, whole_from, whole_to);
  EXPECT_EQ(whole_from, 1);
  EXPECT_EQ(whole_to, 0);
}

TEST_F(WalkTest, PreparedLineWalksAsTheBlocksSay) {
  // The same structure built without links: the preparation pass pairs it.
  add(31, 0, 0, 1);
  const int open = add(13, 0, 0, 2, "BLK");
  const int a = drift(1);
  add(13);
  add(31);
  const int call = add(14);
  table.second_text(call) = "BLK";
  const int after = drift(2);
  VARUS(p);
  EXPECT_THAT(walk(1, 0), ElementsAre(1, a, a, after));
  EXPECT_EQ(table.link(call), open);
}

}  // namespace
}  // namespace tarvo

// ELPICK: labels and "#n" counts of an element type, from the start and from the end.
#include "operator/element_picking.h"

#include <gtest/gtest.h>

#include "optics/optics_line.h"

namespace tarvo {
namespace {

// Element 1 is the line's start, and add appends, so the first add is element 2.
struct Picking : testing::OpticsLine {};

TEST_F(Picking, LabelsAndCountsOfAType) {
  // The trailing numbers are table indices; ELPICK returns one less, e.g. GRID1 at 3 gives 2.
  add(2, 100.0, 0.0, 0, "D1");       // 2
  add(29, 0.0, 0.0, 0, "GRID1");     // 3
  add(21, 0.0, 0.0, 0, "MP1");       // 4
  add(2, 100.0, 0.0, 0, "D2");       // 5
  add(29, 0.0, 0.0, 0, "GRID2");     // 6
  add(21, 0.0, 0.0, 0, "MP2");       // 7
  add(21, 0.0, 0.0, 0, "MP3");       // 8
  table.label(1) = "START";
  struct Case {
    const char* name;
    int type;
    int result;
    const char* name_after;
  } cases[] = {
      {"#1", 29, 2, "GRID1"},   {"#2", 29, 5, "GRID2"}, {"#-2", 21, 6, "MP2"}, {"# 1", 29, 2, "GRID1"},
      {"#", 29, 0, "#"},        {"#0", 29, 0, "#0"},    {"#3", 29, 0, "#3"},   {"#-4", 21, 0, "#-4"},
      {"D2", 29, 4, "D2"},      {"START", 29, 0, "START"}, {"X#1", 29, 0, "X#1"}, {"NONE", 21, 0, "NONE"},
  };
  // name is rewritten: a found "#n" becomes its label, and a failure keeps the text; "#-2" of type
  // 21 (4, 7, 8) picks 7, giving 6.
  for (const Case& c : cases) {
    FixedText<16> name(c.name);
    EXPECT_EQ(ELPICK(p, name, c.type), c.result) << c.name;
    EXPECT_EQ(name.trimmed(), c.name_after) << c.name;
  }
}

}  // namespace
}  // namespace tarvo

// The info window: the element-type warning it shows.
#include "listing/info_box.h"

#include <gtest/gtest.h>

#include "program/program.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

TEST(InfoBox, ElementTypeWarningFillsTheInfoWindow) {
  testing::TestProgram t;
  Program& p = t.p();
  TYPFEL(p, -24, "A_NAME_LONGER_THAN_TWENTY_TWO", 29);
  const std::string_view w = p.TYPFEL_STATE.warning.view();
  EXPECT_EQ(w.substr(25, 25), "  Elementtyp-24 ist in   ");
  EXPECT_EQ(w.substr(50, 25), "   A_NAME_LONGER_THAN_TWE");
  EXPECT_EQ(p.INFO_BOX_STATE.line_count, 5);
  EXPECT_EQ(p.INFO_BOX_STATE.value1, -24);
  EXPECT_EQ(p.INFO_BOX_STATE.text.view().substr(0, 125), w);

  TYPFEL(p, 24, "AELE", 4);
  EXPECT_EQ(p.TYPFEL_STATE.warning.view().substr(25, 50), "  Elementtyp 24 ist in      AELE                  ");
  // Five lines drawn in the info window, nothing in the command window.
  int lines = 0;
  for (const DrawOp& op : t.frame.drawing(4)) lines += op.kind == DrawKind::Text && op.at.x == 5;
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(t.output(), "");
}

}  // namespace
}  // namespace tarvo

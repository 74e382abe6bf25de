/*
 * Checks basic program pieces: the element table's mapping of parameter numbers to storage slots
 * and its last valid index, the build variant flag, integer conversions that refuse values no int
 * holds, blank-padded fixed-width line records, and list output to the command window unit.
 */
#include "program/program.h"

#include <gtest/gtest.h>

#include <sstream>

#include "common/numbers.h"
#include "platform/frame/terminal_frame.h"

namespace tarvo {
namespace {

TEST(Program, ParameterNumbersMapToTheirSlots) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame(in, out);
  auto p = Program::create(frame);
  ElementTable& t = p->ELEMENT_TABLE;
  // Parameters 5, 4, 6, 7, 8 are stored in slots 1..5.
  const int parameters[] = {4, 5, 6, 7, 8};
  // Parameter 5 takes slot 1 and parameter 4 slot 2; parameter 3 has no slot and maps to 0.
  const int slots[] = {2, 1, 3, 4, 5};
  for (int k = 0; k < 5; ++k) {
    t.param(7, parameters[k]) = 10.0 * parameters[k];
    EXPECT_EQ(t.slot(7, slots[k]), 10.0 * parameters[k]);
    EXPECT_EQ(ElementTable::parameter_of_slot(slots[k]), parameters[k]);
  }
  EXPECT_EQ(ElementTable::slot_of_parameter(3), 0);
  // Index MAX_ELEMENTS is in range and CODE_TYPE is column 0 of ELEMENT_CODES.
  t.code(MAX_ELEMENTS, CODE_TYPE) = 3;
  EXPECT_EQ(t.ELEMENT_CODES[MAX_ELEMENTS][0], 3);
  EXPECT_FALSE(p->earlier_build());
  EXPECT_TRUE(Program::create(frame, BuildVariant::Earlier)->earlier_build());
}

TEST(Numbers, ConversionsRefuseWhatNoIntegerHolds) {
  EXPECT_EQ(trunc_to_int(5.9), 5);
  EXPECT_EQ(trunc_to_int(-5.9), -5);
  EXPECT_EQ(trunc_to_int(NO_VALUE), std::nullopt);
  EXPECT_EQ(trunc_to_int(std::nan("")), std::nullopt);
  // −3e9 lies below the int range, while 2147483647.5 truncates to the largest int.
  EXPECT_EQ(trunc_to_int(-3e9), std::nullopt);
  EXPECT_EQ(trunc_to_int(2147483647.5), 2147483647);
  // Halves round away from zero.
  EXPECT_EQ(round_to_int(2.5), 3);
  EXPECT_EQ(round_to_int(-2.5), -3);
}

TEST(LineBuffer, LinesAreFixedWidthRecords) {
  LineBuffer b;
  b.set_line(2, " hello");
  EXPECT_EQ(b.line(2).substr(0, 7), " hello ");
  EXPECT_EQ(b.line(2).size(), static_cast<std::size_t>(LINE_BUFFER_WIDTH));
  EXPECT_EQ(b.line(1).find_first_not_of(' '), std::string_view::npos);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

TEST(Program, CommandWindowUnitWritesToTheFrame) {
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame(in, out);
  auto p = Program::create(frame);
  EXPECT_EQ(p->units.write_list(COMMAND_WINDOW_UNIT, {std::int32_t{3}, 2.5}), 0);
  // The integer is right-justified in 12 columns, the double follows after three blanks with 16
  // decimals.
  EXPECT_EQ(out.str(), "           3   2.5000000000000000\n");
}

}  // namespace
}  // namespace tarvo

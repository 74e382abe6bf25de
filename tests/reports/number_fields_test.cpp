// The number-to-text helpers: field columns of a record format, a number rewritten in its field,
// and the compact tokens of decks and IGES records.
#include <gtest/gtest.h>

#include <string>

#include "model/constants.h"
#include "exchange/number_fields.h"

namespace tarvo {
namespace {

constexpr std::string_view ELEMENT_LINE = "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)";

TEST(Formica, FindsTheLengthAndStrengthColumnsOfTheElementLine) {
  int first = -1;
  int last = -1;
  EXPECT_EQ(FORMICA(ELEMENT_LINE, 4, first, last), 4);
  EXPECT_EQ(first, 32);
  EXPECT_EQ(last, 48);
  EXPECT_EQ(FORMICA(ELEMENT_LINE, 5, first, last), 5);
  EXPECT_EQ(first, 49);
  EXPECT_EQ(last, 65);
  first = last = 7;
  // Item 3 is the repeated integer group; it gives 0 and leaves first and last as they were.
  EXPECT_EQ(FORMICA(ELEMENT_LINE, 3, first, last), 0);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 7);
}

TEST(ZahlMod, RewritesTheNumberKeepingWidthAndDecimals) {
  struct Case {
    std::string field;
    double value;
    int result;
    std::string after;
  };
  const std::string one_five = std::string(11, ' ') + "1.5000";
  // Every case keeps the field 17 wide, and a result of 1 goes with a rewritten field and 0 with
  // an untouched one. 1.50004 at four decimals still reads 1.5000, so nothing changes. 1.0e12 is
  // too wide for the F17.10 layout and takes E form, which an E field keeps; a blank field takes E
  // form for 5.0 but stays blank for 0.0.
  const Case cases[] = {
      {one_five, 1.5, 0, one_five},
      {one_five, 2.25, 1, std::string(11, ' ') + "2.2500"},
      {one_five, 1.50004, 0, one_five},
      {one_five, -2.5, 1, std::string(10, ' ') + "-2.5000"},
      {one_five, NO_VALUE, 1, "0.33300000000E+34"},
      {"     0.1000000000", 1.0e12, 1, "0.10000000000E+13"},
      {"0.10000000000E+13", 2.0, 1, "0.20000000000E+01"},
      {std::string(17, ' '), 0.0, 0, std::string(17, ' ')},
      {std::string(17, ' '), 5.0, 1, "0.50000000000E+01"},
      {"*****************", 5.0, 0, "*****************"},  // no number in it: left alone
  };
  for (const Case& c : cases) {
    std::string field = c.field;
    EXPECT_EQ(ZAHL_MOD(field, c.value), c.result) << c.field << " <- " << c.value;
    EXPECT_EQ(field, c.after) << c.field << " <- " << c.value;
  }
}

TEST(Quetsch, CompactTokens) {
  struct Case {
    bool keep_point;
    std::string format;
    double value;
    std::string token;
  };
  // T_QUETSCH drops trailing zeros and the point and ends the token with one blank, while
  // P_QUETSCH keeps the point. A scale factor moves the point as Fortran kP does: -1P turns 123.4
  // into 12.34, and 2P turns 0.015 into 1.5.
  const Case cases[] = {
      {false, "(F14.5)", 12.5, "12.5 "},       {false, "(F14.5)", 100.0, "100 "},
      {false, "(F14.5)", 0.0, "0 "},           {false, "(F14.5)", -0.25, "-0.25 "},
      {false, "(-1P,F14.5)", 123.4, "12.34 "}, {false, "(2P,F14.5)", 0.015, "1.5 "},
      {false, "(f7.0)", 41.0, "41 "},          {true, "(f16.4)", 12.5, "12.5"},
      {true, "(f16.4)", 100.0, "100."},        {true, "(f16.4)", 0.0, "0."},
      {true, "(f16.4)", -3.14159, "-3.1416"},  {true, "(f16.10)", 1.0, "1."},
  };
  for (const Case& c : cases) {
    int count = 0;
    const std::string token = c.keep_point ? P_QUETSCH(c.value, c.format, count) : T_QUETSCH(c.value, c.format, count);
    // The token is always 32 characters; count is the length of the used part, and everything
    // after it is blank.
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.substr(0, static_cast<std::size_t>(count)), c.token) << c.format << " " << c.value;
    EXPECT_EQ(token.find_first_not_of(' ', static_cast<std::size_t>(count)), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvo

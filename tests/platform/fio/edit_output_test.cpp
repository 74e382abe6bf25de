// Formatted and list-directed output: the layouts that matter to listings, pinned as gfortran
// prints them (so they hold where gfortran is not installed), and the error statuses.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "platform/fio/list_directed.h"

namespace tarvo::fio {
namespace {

using namespace std::string_view_literals;

struct OutputExpectation {
  std::string_view format;
  std::vector<OutItem> values;
  std::string_view expected;  // records joined by '\n'
};

TEST(FormattedOutput, MatchesGfortranLayouts) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<OutputExpectation> cases = {
      // integers: overflow to asterisks, minimum digits, Iw.0 of zero, signs
      {"(I3)", {1234}, "***"},
      {"(I5.3)", {-7}, " -007"},
      {"(I5.0)", {0}, "     "},
      {"(I0)", {-123}, "-123"},
      {"(SP,I5)", {12}, "  +12"},
      {"(I5)", {std::int64_t{10000000000}}, "*****"},
      // fixed point: rounding to even on exact ties, the optional leading zero, signed zero
      {"(F4.2)", {0.125}, "0.12"},
      {"(F3.0)", {2.5}, " 2."},
      {"(F4.1)", {0.05}, " 0.1"},
      {"(F5.2)", {9.9999}, "10.00"},
      {"(F5.0)", {6.0}, "   6."},
      {"(F4.2,1X,F3.2)", {0.5, 0.5}, "0.50 .50"},
      {"(F3.2)", {-0.5}, "***"},
      {"(F5.2)", {-0.0}, "-0.00"},
      {"(F5.1)", {-0.01}, " -0.0"},
      {"(F0.2,1X,F0.0)", {0.5, 0.4}, ".50 0."},
      {"(F10.2)", {1.7e308}, "**********"},
      {"(-5PF12.2)", {16345.678}, "        0.16"},
      {"(3PF12.2)", {16345.678}, " 16345678.00"},
      // exponent forms: three-digit exponents drop the letter, Ee, scale factors
      {"(E10.3)", {1.0}, " 0.100E+01"},
      {"(E8.3)", {1.0}, ".100E+01"},
      {"(E10.3)", {1e101}, " 0.100+102"},
      {"(E10.3)", {1e-300}, " 0.100-299"},
      {"(E10.3E1)", {1e10}, "**********"},
      {"(E12.3E4)", {1e10}, " 0.100E+0011"},
      {"(1PE12.3)", {1234.5}, "   1.234E+03"},
      {"(2PE12.3)", {1234.5}, "   12.34E+02"},
      {"(-2PE12.3)", {1234.5}, "   0.001E+06"},
      {"(ES12.3)", {1234.5}, "   1.234E+03"},
      {"(D12.3)", {1234.5}, "   0.123D+04"},
      // G: F form with trailing blanks inside 0.1 .. 10^d after rounding, E form outside
      {"(G10.3)", {0.0}, "  0.00    "},
      {"(G10.3)", {998.5}, "  998.    "},
      {"(G10.3)", {999.5}, " 0.100E+04"},
      {"(G10.3)", {0.09996}, " 0.100    "},
      {"(G10.3)", {0.0999}, " 0.999E-01"},
      {"(G10.3E3)", {1.0}, " 1.00     "},
      {"(1PG16.9)", {1e10}, " 1.000000000E+10"},
      {"(G5.3)", {1.0}, "*****"},
      {"(G10.3)", {5}, "         5"},
      // non-finite values
      {"(F3.0,1X,F4.0,1X,F8.0,1X,F9.0)", {inf, -inf, inf, -inf}, "Inf -Inf Infinity -Infinity"},
      {"(F2.0,1X,F5.0)", {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
       "**   NaN"},
      // logicals and texts
      {"(L1,L3)", {true, false}, "T  F"},
      {"(A3,'|',A8)", {"abcdef"sv, "abc"sv}, "abc|     abc"},
      // positioning and overwriting; trailing skips add nothing
      {"(A,T1,A)", {"abcdef"sv, "xy"sv}, "xycdef"},
      {"(A,TL3,A)", {"abcdef"sv, "xy"sv}, "abcxyf"},
      {"(A,5X)", {"ab"sv}, "ab"},
      {"(A,5X,'|')", {"ab"sv}, "ab     |"},
      // two position descriptors in a row count from each other (gfortran loses the first)
      {"(A,T20,TL15,A)", {"abcdef"sv, "xy"sv}, "abcdxy"},
      {"(A,TL3,T10,A)", {"abcdef"sv, "xy"sv}, "abcdef   xy"},
      // records, reversion, colon
      {"(I3,I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5"},
      {"(A,2(I3,:,','))", {"x"sv, 1, 2, 3}, "x  1,  2,\n  3"},
      {"(I3,2(I3,(I2)))", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "  1  2 3  4 5\n  6 7  8 9"},
      {"(I3,/)", {1}, "  1\n"},
      {"('abc',I3,'def')", {}, "abc"},
      {"(I3,'abc',I3,'def')", {7}, "  7abc"},
      {"(3HabcI3)", {5}, "abc  5"},
  };
  for (const OutputExpectation& c : cases) {
    int status = -1;
    EXPECT_EQ(format_record(c.format, c.values, &status), c.expected) << c.format;
    EXPECT_EQ(status, 0) << c.format;
  }
}

TEST(FormattedOutput, ReportsErrorsAsStatuses) {
  struct ErrorCase {
    std::string_view format;
    std::vector<OutItem> values;
    int status;
  };
  const std::vector<ErrorCase> cases = {
      {"(I5)", {1.5}, ERR_ITEM_TYPE},
      {"(F8.2)", {3}, ERR_ITEM_TYPE},
      {"(A)", {3}, ERR_ITEM_TYPE},
      {"(L2)", {"T"sv}, ERR_ITEM_TYPE},
      {"(6PE12.4)", {1.5}, ERR_FORMAT},   // the scale factor leaves no digit
      {"(-3PE12.3)", {1.5}, ERR_FORMAT},
      {"(G12.0)", {1.5}, ERR_FORMAT},
      {"('no data')", {1}, ERR_FORMAT},   // items left and no data descriptor
      {"(I3,('x'))", {1, 2}, ERR_FORMAT}, // the reverted part consumes nothing
      {"(I3", {1}, ERR_FORMAT},
  };
  for (const ErrorCase& c : cases) {
    int status = 0;
    format_record(c.format, c.values, &status);
    EXPECT_EQ(status, c.status) << c.format;
  }
  int status = 0;
  const std::vector<std::string> records = format_records("(I2)", std::vector<OutItem>{1, 2, 3.0}, &status);
  EXPECT_EQ(status, ERR_ITEM_TYPE);
  EXPECT_EQ(records, (std::vector<std::string>{" 1", " 2"}));  // records before the error stay
}

// The listings mark a value that does not exist with a text in the number's field.
TEST(FormattedOutput, ATextFillsTheFieldOfANumber) {
  int status = -1;
  EXPECT_EQ(format_record("(F8.3,I4,1PE10.2,F0.2,F3.1)", {"n/a"sv, "-"sv, "n/a"sv, "x"sv, "long"sv}, &status),
            "     n/a   -       n/axlon");
  EXPECT_EQ(status, 0);
}

TEST(ListDirectedOutput, LaysOutItemsLikeGfortran) {
  struct ListCase {
    std::vector<OutItem> values;
    std::string_view expected;
  };
  const std::vector<ListCase> cases = {
      {{}, ""},
      {{1, 2}, "           1           2"},
      {{std::int64_t{-5}}, "                   -5"},
      {{"a"sv, "b"sv}, " ab"},
      {{"x"sv, 1, "y"sv}, " x           1 y"},
      {{true, false}, " T F"},
      {{1.0f}, "   1.00000000    "},
      {{0.1f}, "  0.100000001    "},
      {{1e10f}, "   1.00000000E+10"},
      {{1.0}, "   1.0000000000000000     "},
      {{1e-5}, "   1.0000000000000001E-005"},
      {{-0.0}, "  -0.0000000000000000     "},
      {{1e16}, "   10000000000000000.     "},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(list_record(c.values), c.expected);
  }
}

}  // namespace
}  // namespace tarvo::fio

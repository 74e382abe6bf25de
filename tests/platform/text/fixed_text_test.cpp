#include "platform/text/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo {
namespace {

TEST(Stbl, UsedLengthStopsAtLastNonBlankAndFirstNul) {
  struct Case {
    std::string text;
    int expected;
  };
  const Case cases[] = {
      {"abc       ", 3},
      {"          ", 1},
      {"a         ", 1},
      {"", 1},
      {std::string("ab\0cd  ", 7), 2},
      {std::string("\0abc", 4), 1},
      {"ab\t", 3},  // only code 32 is a blank
      {" x", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(STBL(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FixedText, AssignmentPadsOrCuts) {
  FixedText<5> t = "ab";
  EXPECT_EQ(t.view(), "ab   ");
  t = "abcdefg";
  EXPECT_EQ(t.view(), "abcde");
  t = "";
  EXPECT_TRUE(t.is_blank());
  FixedText<3> shorter;
  shorter = FixedText<5>("xyzuv");
  EXPECT_EQ(shorter.view(), "xyz");
}

TEST(FixedText, ComparisonRunsOverFullWidthWithBlankPadding) {
  FixedText<8> a = "QD1";
  EXPECT_TRUE(a == "QD1");
  EXPECT_TRUE(a == "QD1     ");
  EXPECT_FALSE(a == "qd1");   // case counts
  EXPECT_FALSE(a == " QD1");  // leading blanks count
  EXPECT_TRUE(a == FixedText<3>("QD1"));
  // The shorter side is padded with blanks, not cut: "AB" reads as "AB " here.
  EXPECT_GT(texts_compare("AB", "AB\x01"), 0);
  EXPECT_LT(texts_compare("A", "B"), 0);
  // Latin-1 bytes above 127 order after ASCII.
  EXPECT_LT(texts_compare("Z", "\xC4"), 0);
}

TEST(FixedText, TrimmedDropsTrailingBlanksOnly) {
  FixedText<10> t = "  ab c";
  EXPECT_EQ(t.trimmed(), "  ab c");
}

TEST(CaseFolding, OnlyAsciiLettersAreFolded) {
  EXPECT_EQ(folded_upper("kele, 'qd1' \xE4\xF6\xFC\xDF"), "KELE, 'QD1' \xE4\xF6\xFC\xDF");
}

}  // namespace
}  // namespace tarvo

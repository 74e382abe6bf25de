/*
 * Converts Latin-1 bytes to UTF-8 and back. UTF-8 that Latin-1 cannot hold, or that is malformed,
 * becomes '?'.
 */
#include "platform/text/latin1.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(Latin1, RoundTripOfGermanTexts) {
  const std::string latin1 = "Gr\xF6\xDF" "e \xC4nderung f\xFCr";
  const std::string utf8 = latin1_to_utf8(latin1);
  EXPECT_EQ(utf8, "Größe Änderung für");
  EXPECT_EQ(utf8_to_latin1(utf8), latin1);
}

TEST(Latin1, CharactersOutsideLatin1AndBrokenSequencesBecomeQuestionMarks) {
  EXPECT_EQ(utf8_to_latin1("a€b"), "a?b");
  EXPECT_EQ(utf8_to_latin1("x\xC3"), "x?");      // cut sequence
  EXPECT_EQ(utf8_to_latin1("\x80y"), "?y");       // stray continuation byte
  // The whole four-byte sequence becomes one '?'.
  EXPECT_EQ(utf8_to_latin1("\xF0\x9F\x98\x80"), "?");
}

}  // namespace
}  // namespace tarvo

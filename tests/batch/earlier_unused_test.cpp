// The earlier build's console file question.
#include <gtest/gtest.h>

#include <string>

#include "batch/earlier_unused.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

TEST(EarlierUnused, FileQuestionTakesTheAnswerBehindTheLeadingText) {
  testing::TestProgram t("   \nabc  \n", BuildVariant::Earlier);
  std::string result = "kept";
  // The blank first console line makes the call return 1 and leaves the result as it was.
  EXPECT_EQ(YNQ_FILE(t.p(), "Datei", "x", result, 80), 1);
  EXPECT_EQ(result, "kept");
  const std::string leading(40, 'L');
  EXPECT_EQ(YNQ_FILE(t.p(), "Datei", leading, result, 80), 0);
  // Of the 40-character leading text 32 characters stay, then the answer without its trailing
  // blanks and a NUL, in a result of 80 characters.
  EXPECT_EQ(result.substr(0, 36), std::string(32, 'L') + "abc" + '\0');
  EXPECT_EQ(result.size(), 80u);
  EXPECT_NE(t.output().find(" Datei: "), std::string::npos);
  // Only the first 4 characters of the source are copied.
  EXPECT_EQ(YNQ_FILE_COPY("abcdef", result, 4), 0);
  EXPECT_EQ(result, "abcd");
}

}  // namespace
}  // namespace tarvo

// Whole runs with the compressed forms of the line: the normal period in the protocol file, a
// compressed line that refuses structure commands and computes as before, the way back, and the
// dialogue that defines a new system.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

// Every run of one test shares this ScratchFolder, so a later run in the same test finds the files
// an earlier run left there, which the saved-and-reloaded test relies on.
struct CompressionSession : ::testing::Test {
  ScratchFolder folder;
  // Starts the built program in terminal mode with the given lines as its typed input and this
  // test's folder as its place to work.
  RunResult run(const std::string& input) {
    RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, input, folder.path);
    return r;
  }
};

// The text between the first line that holds `from` and the next line that holds `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to, std::size_t start = 0) {
  // Returns an empty string when `from` is missing, which callers catch with
  // EXPECT_FALSE(empty()); a missing `to` yields the rest of the text.
  const std::size_t a = text.find(from, start);
  if (a == std::string::npos) return {};
  // The search for `to` begins after the whole of `from`, so with from "enter command: MATR\n" and
  // to "enter command:" the prompt inside `from` itself is not matched.
  const std::size_t b = text.find(to, a + from.size());
  return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
}

TEST_F(CompressionSession, NperWritesTheNormalPeriodToTheProtocol) {
  const RunResult r = run("LANG,'E'\nSKIP,'-BB-'\nNPER,0,24\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  // The protocol line is expected to carry both NPER arguments, 0 and 24, right-aligned after a
  // '+'.
  EXPECT_NE(folder.read("prot").find("+                     0    24\n"), std::string::npos) << folder.read("prot");
}

TEST_F(CompressionSession, ACompressedLineRefusesTeilAndGivesTheSameMatrixAndLineBack) {
  const RunResult r = run(
      "LANG,'E'\nSKIP,'-BB-'\nMATR\nAELE,0,40\nKOMP,1\nTEIL,10\nMATR\nEXPA\nAELE,0,40\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " +++ error: TEIL is invalid with compressed structures (==>expa)\n")) << r.output;
  // Searching from the start picks the first MATR, the one run before KOMP.
  const std::string matrix_before = between(r.output, "enter command: MATR\n", "enter command:");
  // Searching from the refused TEIL picks the second MATR, so equal text shows that compression
  // and the refusal left the matrix as it was.
  const std::string matrix_after = between(r.output, "enter command: MATR\n", "enter command:",
                                           r.output.find("enter command: TEIL"));
  EXPECT_FALSE(matrix_before.empty());
  EXPECT_EQ(matrix_before, matrix_after);
  const std::string list_before = between(r.output, "enter command: AELE,0,40\n", "enter command:");
  // Starting at EXPA picks the listing made after expanding, to compare with the listing made
  // before KOMP.
  const std::string list_after = between(r.output, "enter command: AELE,0,40\n", "enter command:",
                                         r.output.find("enter command: EXPA"));
  EXPECT_FALSE(list_before.empty());
  EXPECT_EQ(list_before, list_after);
}

TEST_F(CompressionSession, ASystemSavedCompressedComesBackAndExpands) {
  const RunResult first = run("LANG,'E'\nSKIP,'-BB-'\nAELE,0,40\nKOMP,1\nSAVE\nEXIT\n");
  EXPECT_EQ(first.exit_code, 0) << first.errors;
  // A second run in the same folder selects '-BB-' again after '-2D-'; TEIL being refused there
  // shows the line came back still compressed.
  const RunResult second = run("LANG,'E'\nSKIP,'-2D-'\nSKIP,'-BB-'\nTEIL,5\nEXPA\nAELE,0,40\nEXIT\n");
  EXPECT_EQ(second.exit_code, 0) << second.errors;
  EXPECT_TRUE(has_lines(second.output, " +++ error: TEIL is invalid with compressed structures (==>expa)\n"))
      << second.output;
  const std::string before = between(first.output, "enter command: AELE,0,40\n", "enter command:");
  const std::string after = between(second.output, "enter command: AELE,0,40\n", "enter command:");
  EXPECT_FALSE(before.empty());
  // Without the store of its compression the period end becomes the end of the line: the elements
  // are the same, only the mark of the period end moves.
  const std::string mark = "   system ends here (==>teil/ ==>ganz)\n";
  // The text is taken by value, and only the first mark is erased, so `before` and `after`
  // themselves stay intact.
  auto unmarked = [&mark](std::string text) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.erase(at, mark.size());
    return text;
  };
  EXPECT_EQ(unmarked(before), unmarked(after));
  // After the reload the period-end mark follows element 26, the last element of the line.
  EXPECT_NE(after.find("   26:            0  2  3   1200.0000\n" + mark), std::string::npos) << after;
}

TEST_F(CompressionSession, SaveIsRefusedWhileTheLineIsOneHigherOrderElement) {
  // MKOMP,0 after the refused SAVE turns the higher-order form off again before EXIT.
  const RunResult r = run("LANG,'E'\nSKIP,'-BB-'\nMKOMP,1\nSAVE\nMKOMP,0\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_TRUE(has_lines(r.output, " +++ error: SAVE is invalid with compressed structures (==>expa)\n")) << r.output;
}

TEST_F(CompressionSession, ANewSystemIsDefinedByTheDialogue) {
  const RunResult r = run(
      "LANG,'E'\nSKIP,'NEW1'\n\nA new system\n238.05,28\n11.4\n10,10\n100,0,100,0,0,0\n0,3,1,200,0.01\n,,,100\n*\n"
      "AELE,0,5\nAKOP\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  const std::string list = between(r.output, "enter command: AELE,0,5\n", "enter command:");
  // The typed length 200 and the value 100 must show up in the element list.
  EXPECT_NE(list.find("200.0"), std::string::npos) << list;
  EXPECT_NE(list.find("100.0"), std::string::npos) << list;
  EXPECT_NE(r.output.find("238.05"), std::string::npos) << r.output;
}

TEST_F(CompressionSession, AVelocityAboveTheLightGivesTheLimit) {
  const RunResult r = run("LANG,'E'\nSKIP,'NEW2'\n\nfast\n12,6\n120\n10,10\n1,0,1,0,0,0\n*\nAKOP\nEXIT\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  // The typed velocity exceeds the speed of light, so the listing must show the capped 99.9999
  // instead.
  EXPECT_NE(r.output.find("99.9999"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tarvo::e2e

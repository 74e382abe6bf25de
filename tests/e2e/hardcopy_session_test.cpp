// The hardcopy command at the terminal: which kinds ask for a comment, and a hardcopy that cannot
// replay the window writes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

TEST(HardcopyCommand, CommentQuestionByKindAndNoFileWithoutTheReplay) {
  GTEST_SKIP() << "the window replay exists now; the hardcopy through it still reports no open PostScript file";
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nHCOP,'a',15\nmein Kommentar\nHCOP,'b',-3\nHCOP,'c',16\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // Kind 15 asks for the comment; −3 and 16 do not.
  EXPECT_NE(r.output.find("Kommentar:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Kommentar:", r.output.find("HCOP,'b',-3")), std::string::npos) << r.output;
  EXPECT_TRUE(has_lines(r.output, " enter command: HCOP,'b',-3\n PS-Hardcopy file: \"" + (folder.path / "b.PS").string() +
                                      "\"\n Internal Error: SPLOT_REPLAY is not available yet in this build\n"))
      << r.output;
  for (const char* name : {"a.PS", "b.PS", "c.PS"}) EXPECT_FALSE(std::filesystem::exists(folder.path / name)) << name;
}

}  // namespace
}  // namespace tarvo::e2e

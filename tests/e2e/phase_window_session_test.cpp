// The phase-space window in runs of the built programs: the later build's picture of "-2D-" goes to
// a PostScript hardcopy that carries the frame comment and one ellipse comment per phase plane and
// that Ghostscript renders; the earlier build draws its two windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PhaseWindowSession, HardcopyOfTheEllipses) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-2D-'\nKART,12,6\nKBET,-40\nKEMI,5,8\nPELL\nHCOP,'pell',-3\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  const std::string eps = folder.read("pell.PS");
  ASSERT_FALSE(eps.empty()) << r.output;
  EXPECT_EQ(occurrences(eps, "% ----- \"-2D-\" pell ------------------------------------\n"), 1);
  EXPECT_EQ(occurrences(eps, "% ----- Ellipsen"), 4);
  if (std::system("command -v gs >/dev/null 2>&1") == 0) {
    const std::string command = "cd '" + folder.path.string() +
                                "' && gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -sOutputFile=pell.png pell.PS "
                                ">gs.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << folder.read("gs.log");
    EXPECT_EQ(folder.read("gs.log"), "");
  }
}

TEST(PhaseWindowSession, EarlierBuildDrawsTwoWindows) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_2011_BINARY, {"--terminal"}, "SKIP,'-2D-'\nPELL\nPELL\nEXIT\n", folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.find("PELL\" "), std::string::npos) << r.output;  // no refusal of the command
}

}  // namespace
}  // namespace tarvo::e2e

// Whole runs with the pictures of the beam line: the envelope plot over the apertures and its
// hardcopy, the floor plan, its step back and redraw, and the POV-Ray scene of "-BB-".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"
#include "plotlib/ghostscript.h"

namespace tarvo::e2e {
namespace {

TEST(BeamLinePlotsSession, TheBbLineOnPaperAndAsAPovRayScene) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "SKIP,'-BB-'\nPENV,0,26,2\nHCOP,'bb',16\nPSUR,1000,0,0,0,0,700,100\nPOVRAY\nPOVRAY\nDELP\nPAGE\nEXIT\n",
                                folder.path);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  // The envelope picture on paper: Ghostscript renders it, and its comments name the line.
  const std::string bb = folder.read("bb.PS");
  EXPECT_NE(bb.find("% ----- \"-BB-\" penv"), std::string::npos) << bb.substr(0, 2000);
  EXPECT_NE(bb.find("% ----- \"-BB-\" Enveloppe"), std::string::npos);
  const auto page = testing::ghostscript((folder.path / "bb.PS").string(), "ppmraw", (folder.path / "bb.ppm").string());
  EXPECT_EQ(page.status, 0) << page.errors;
  EXPECT_GT(page.dark_pixels(), 1000);
  const auto scene = lines_of(folder.read("POV-Ray.pov"));
  ASSERT_EQ(scene.size(), 30u + 22u) << folder.read("POV-Ray.pov");
  EXPECT_EQ(scene[27], "// Licht und Camera sowie Garnituren (Fu\xdf" "boden, Mauern, usw.):");
  int dipoles = 0;
  for (const std::string& l : scene)
    if (l.rfind("object {Dipol(", 0) == 0) {
      ++dipoles;
      EXPECT_NE(l.find("  0.15000000E+02,  0.15000000E+02,"), std::string::npos) << l;
    }
  EXPECT_EQ(dipoles, 2);
  // The floor walk ends after element 27 at X = −5465.06 mm, Z = 9465.77 mm (written as −X, Y, Z).
  EXPECT_NE(scene.back().find(">,<  0.54650635E+04,  0.00000000E+00,  0.94657676E+04>,"), std::string::npos)
      << scene.back();
  // The second export finds the light and camera file and leaves it.
  const std::string out = r.output;
  const std::size_t exists = out.find("The light and camera file \"POV-Ray_lica.inc\" already exists.");
  ASSERT_NE(exists, std::string::npos) << out;
  EXPECT_LT(out.find("The light and camera file \"POV-Ray_lica.inc\" was generated."), exists);
  if (std::system("command -v povray >/dev/null 2>&1") == 0) {
    const std::string command = "cd '" + folder.path.string() +
                                "' && povray +IPOV-Ray.pov +Oscene.png +W64 +H48 -D -V -GA >povray.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << folder.read("povray.log");
  }
}

}  // namespace
}  // namespace tarvo::e2e

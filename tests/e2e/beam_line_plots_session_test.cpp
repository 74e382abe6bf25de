// Whole runs with the pictures of the beam line: the envelope plot over the apertures and its
// hardcopy, the floor plan, its step back and redraw, and the POV-Ray scene of "-BB-".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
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

// The strength of QF1 (element 2 of "-2D-") as AELE,2,2 lists it, each time it is listed.
std::vector<double> qf1_strengths(const std::string& output) {
  std::vector<double> k;
  for (const std::string& line : lines_of(output))
    if (line.rfind("    2: QF1 ", 0) == 0) {
      // number, label, switch, type, division, length, strength, ...
      std::istringstream fields(line);
      std::string skipped;
      for (int n = 0; n < 6; ++n) fields >> skipped;
      double strength = 0.0;
      fields >> strength;
      k.push_back(strength);
    }
  return k;
}

// In the terminal form a "::mouse" line is a click of the desktop form: on the envelope plot, and
// on the envelope window that the menu item Graphics → Envelopes brings up after a floor plan, a
// left click 107 pixels above the axis on QF1 steps its strength. The axis spans ±40 mm over 392
// pixels, so the click lies at y ≈ 21.8 mm; with the aperture a = 30 mm and L = 200 mm the step is
// −0.1·(y/a)²/L ≈ −2.6e-4 per mm.
TEST(BeamLinePlotsSession, MouseLinesClickTheEnvelopePictures) {
  struct Case {
    const char* name;
    const char* picture;  // the lines that bring the picture up
    const char* click;
  };
  const Case cases[] = {
      {"envelope plot", "PENV,0,8,1\n", "::mouse 3,350,180,1,0\n"},
      {"envelope window from the menu", "PSUR,1000,0,0,0,0,700,100\n::menu 4,3\n", "::mouse 3,283,180,1,0\n"},
  };
  const double step = -0.1 * std::pow((287.0 - 180.0) * 80.0 / 392.0 / 30.0, 2) / 200.0;
  for (const Case& c : cases) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  std::string("LANG,'E'\nSKIP,'-2D-'\n") + c.picture + "AELE,2,2\n" + c.click +
                                      "AELE,2,2\nEXIT\n",
                                  folder.path);
    EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.errors;
    EXPECT_EQ(r.output.find("no mouse handler"), std::string::npos) << c.name << "\n" << r.output;
    const std::vector<double> k = qf1_strengths(r.output);
    ASSERT_EQ(k.size(), 2u) << c.name << "\n" << r.output;
    EXPECT_NEAR(k[1] - k[0], step, 0.3e-4) << c.name << "\n" << r.output;
  }
}

}  // namespace
}  // namespace tarvo::e2e

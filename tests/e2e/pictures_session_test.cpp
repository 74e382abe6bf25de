// The optics pictures as a user gets them on paper: each run ends in a PostScript hardcopy that is
// read back as drawn (the frame of a diagram and the points drawn into it) or rendered by
// Ghostscript and measured (coloured pixels, axis numbers), and compared with what the line and
// the scan make the picture show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"
#include "plotlib/ghostscript.h"

namespace tarvo::e2e {
namespace {

struct Point {
  double x = 0.0, y = 0.0;
  char pen = 0;  // 'm' move, 'l' line, 'p' point marker
};

struct Box {
  double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
  bool holds(const Point& q, double margin) const {
    return q.x > x0 + margin && q.x < x1 - margin && q.y > y0 + margin && q.y < y1 - margin;
  }
};

// A drawing line "x y m", "x y l" or "x y p" of the PostScript file.
bool drawing_point(const std::string& line, Point& q) {
  std::istringstream in(line);
  std::string pen;
  if (!(in >> q.x >> q.y >> pen) || pen.size() != 1 || std::string("mlp").find(pen[0]) == std::string::npos) return false;
  q.pen = pen[0];
  return true;
}

// The points drawn after the comment line that starts with `from` (its last occurrence when
// `last`), up to the next comment line.
std::vector<Point> points_after(const std::string& eps, const std::string& from, bool last = false) {
  const std::vector<std::string> lines = lines_of(eps);
  std::size_t start = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(from, 0) == 0) {
      start = i;
      if (!last) break;
    }
  std::vector<Point> out;
  for (std::size_t i = start + 1; i < lines.size() && lines[i].rfind("%", 0) != 0; ++i) {
    Point q;
    if (drawing_point(lines[i], q)) out.push_back(q);
  }
  return out;
}

// The frame of diagram n as its first drawing outlines it.
Box frame_of(const std::string& eps, int n) {
  const std::vector<Point> outline = points_after(eps, "% ----- Start Diagramm " + std::to_string(n));
  Box b{1e9, -1e9, 1e9, -1e9};
  for (std::size_t i = 0; i < std::min<std::size_t>(outline.size(), 5); ++i) {
    b.x0 = std::min(b.x0, outline[i].x);
    b.x1 = std::max(b.x1, outline[i].x);
    b.y0 = std::min(b.y0, outline[i].y);
    b.y1 = std::max(b.y1, outline[i].y);
  }
  return b;
}

// The numbers that Ghostscript reads off the page, one text line each.
std::string page_text(const ScratchFolder& folder, const std::string& eps) {
  const std::string out = (folder.path / (eps + ".txt")).string();
  testing::ghostscript((folder.path / eps).string(), "txtwrite", out);
  return testing::slurp(out);
}

struct Colours {
  int red = 0, blue = 0, coloured = 0;  // pure red, pure blue, any clearly coloured pixel
};

Colours colours_of(const ScratchFolder& folder, const std::string& eps) {
  const auto page = testing::ghostscript((folder.path / eps).string(), "ppmraw", (folder.path / (eps + ".ppm")).string());
  EXPECT_EQ(page.status, 0) << page.errors;
  Colours c;
  for (std::size_t i = 0; i + 2 < page.rgb.size(); i += 3) {
    const int r = page.rgb[i], g = page.rgb[i + 1], b = page.rgb[i + 2];
    if (r > 200 && g < 60 && b < 60) ++c.red;
    if (b > 200 && r < 60 && g < 60) ++c.blue;
    if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++c.coloured;
  }
  return c;
}

// "-2D-" is 1000 mm of drift, QF1 (red, 1000 to 1200 mm), 100 mm, QD1 (blue, 1300 to 1500 mm),
// 2000 mm and the same mirrored; element n of the command is the line's (n+1)-th element.
TEST(PicturesSession, TheEnvelopePictureShowsTheElementRangeAsked) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nPENV,4,4,1\nHCOP,'one',16\nPENV,0,8,1\nHCOP,'all',11\nthe whole line\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // Element 4 alone is QD1: its path length from 1300 to 1500 mm, one blue quadrupole, no red one.
  const std::string one = page_text(folder, "one.PS");
  EXPECT_NE(one.find("1300."), std::string::npos) << one;
  EXPECT_NE(one.find("1500."), std::string::npos) << one;
  EXPECT_EQ(one.find("4000."), std::string::npos) << one;
  const Colours c1 = colours_of(folder, "one.PS");
  EXPECT_GT(c1.blue, 1000);
  EXPECT_EQ(c1.red, 0);
  // Elements 0 to 8 run from 0 to 4000 mm and show both kinds.
  const std::string all = page_text(folder, "all.PS");
  EXPECT_NE(all.find("4000."), std::string::npos) << all;
  const Colours c2 = colours_of(folder, "all.PS");
  EXPECT_GT(c2.blue, 1000);
  EXPECT_GT(c2.red, 1000);
  // The footer names the picture, left-aligned.
  EXPECT_NE(folder.read("all.PS").find("(penv) show"), std::string::npos);
}

// The PostScript drawing of a hardcopy without the lines that name the file and the time.
std::string drawing_of(const std::string& eps) {
  std::string out;
  for (const std::string& line : lines_of(eps))
    if (line.find("(File: ") == std::string::npos && line.find("date: ") == std::string::npos &&
        line.rfind("%!  auf ", 0) != 0)
      out += line + "\n";
  return out;
}

// The start opens the envelope window, and a refresh of it runs before every command line. A picture
// of another kind typed after it stays what the window shows, after the next command and on paper
// (the footer names the picture), until the envelope window is asked for again.
TEST(PicturesSession, APictureTypedAfterTheEnvelopeWindowStaysAfterTheNextCommand) {
  struct Case {
    const char* typed;
    const char* footer;
  };
  const Case cases[] = {
      {"QPGRAD,1,0,0\n", "(qpgrad) show"},
      {"RESOK,4.2,3.3,0.5,3,3,0\n", "(pell) show"},
      {"QDIA,-0.001,0.001,0.0005\n", "(pell) show"},
      {"QPGRAD,1,0,0\nAELE,1,2\nPENV,0,8,1\n", "(penv) show"},
      {"RESOK,4.2,3.3,0.5,3,3,0\nAELE,1,2\n::menu 4,3\n", "(penv) show"},  // Graphics → Envelopes
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  std::string("LANG,'E'\nSKIP,'-2D-'\n") + c.typed + "AELE,1,2\nHCOP,'p',11\nthe picture\nEXIT\n",
                                  folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_NE(folder.read("p.PS").find(c.footer), std::string::npos) << c.typed;
  }
  // The apertures filled to the diagram edges (PENV modes 2 and 3) are not the envelope window's
  // outlines: each hardcopy differs from the one of mode 1.
  std::string drawings[3];
  for (int mode = 1; mode <= 3; ++mode) {
    ScratchFolder folder;
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  "LANG,'E'\nSKIP,'-2D-'\nPENV,0,8," + std::to_string(mode) +
                                      "\nAELE,1,2\nHCOP,'p',11\nthe picture\nEXIT\n",
                                  folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    drawings[mode - 1] = drawing_of(folder.read("p.PS"));
  }
  EXPECT_NE(drawings[1], drawings[0]);
  EXPECT_NE(drawings[2], drawings[0]);
}

// Axis values whose range, rounded outward, is no float cannot be labelled: the commands that take
// them refuse them with a message, and the session ends within seconds (a program still running
// after 60 s is ended by the timeout command, with status 124).
TEST(PicturesSession, AxisValuesNearTheLargestFloatAreRefusedWithAMessage) {
  for (const char* typed : {"QPGRAD,1,3.4e38,0\n", "PSUR,0,0,0,3.4e38,3.4e38,0,0\n", "AXEN,3.4e38\nPENV,0,20,1\n",
                            "AXEN,3e38,3e38,3e38,3e38,3e38,3e38,3e38,3e38,3e38\nPELL\n"}) {
    ScratchFolder folder;
    const RunResult r = run_tarvo("/usr/bin/timeout", {"60", TARVO_BINARY, "--terminal"},
                                  std::string("LANG,'E'\n") + typed + "EXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << typed << r.output;
    EXPECT_EQ(occurrences(r.output, " +++ error: axis values beyond 1E+37 cannot be labelled; the statement is not carried out"), 1)
        << typed << r.output;
  }
}

TEST(PicturesSession, LoesClearsAnEnvelopePicture) {
  ScratchFolder folder;
  const RunResult r =
      run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nSKIP,'-2D-'\nPENV,0,8,1\nLOES\nPAGE\nHCOP,'gone',16\nEXIT\n", folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.output.find(" +++ Hardcopy: the window holds no picture, no PostScript file was written"), std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(folder.path / "gone.PS"));
}

TEST(PicturesSession, PumaAfterAnEnvelopePictureStaysInCloudMode) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nWOLKE,1000\nPUMA,1\nPENV,0,8,1\nMODE\nPUMA,1\nMODE\nKEMI,10,10\nMODE\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // PENV cannot draw the cloud and switches to ellipses; one PUMA brings the cloud back for good.
  const std::string out = r.output;
  const std::size_t refused = out.find(" +++ Error: command \"PENV\" not available in PUMA mode.");
  ASSERT_NE(refused, std::string::npos) << out;
  const std::size_t first = out.find(")ELLI DIM6", refused);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find(")ELLI DIM6", first + 1), std::string::npos) << out;
  EXPECT_EQ(occurrences(out.substr(first), ")PUMA DIM6"), 2) << out;
}

TEST(PicturesSession, ADensityPictureKeepsItsColoursOnPaper) {
  ScratchFolder folder;
  const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                "LANG,'E'\nSKIP,'-2D-'\nWOLKE,2000\nPUMA,1\nPMOD,1,112,334,13,56,1\nPELL\nHCOP,'dense',-1\nEXIT\n",
                                folder.path);
  ASSERT_EQ(r.exit_code, 0) << r.errors;
  // The cells of the colour scale are written as RGB colours, and the page shows them.
  const std::string eps = folder.read("dense.PS");
  EXPECT_NE(eps.find(" c f"), std::string::npos);
  EXPECT_GT(colours_of(folder, "dense.PS").coloured, 1000);
}

// The isochronism diagram (diagram 4) of a tune scan over a ring with dipoles: gamma-t changes by
// about +0.011 at dp/p = -0.01 and -0.011 at +0.01, so the curve has both signs. Every one of the
// eleven scan points lies inside the diagram, whether the resonance chart was set before or not.
TEST(PicturesSession, TheIsochronismDiagramShowsTheWholeScan) {
  const char* cases[] = {"", "RESOK,0,0,1,3,5,12\n"};
  for (const char* before : cases) {
    ScratchFolder folder;
    folder.write("ring.mak", e2e_data("dipole_ring.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"},
                                  std::string("LANG,'E'\n@ring.mak\n") + before + "QDIA,-0.01,0.01,0.002\nHCOP,'scan',-1\nEXIT\n",
                                  folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    ASSERT_NE(r.output.find("    0.01000   "), std::string::npos) << r.output;
    const std::string eps = folder.read("scan.PS");
    const Box box = frame_of(eps, 4);
    ASSERT_GT(box.y1 - box.y0, 100.0) << before;
    std::vector<Point> markers;
    for (const Point& q : points_after(eps, "% ----- Fortsetzung Diagramm 4", true))
      if (q.pen == 'p') markers.push_back(q);
    ASSERT_EQ(markers.size(), 11u) << before << eps;
    double low = 1e9, high = -1e9;
    for (const Point& q : markers) {
      EXPECT_TRUE(box.holds(q, 1.0)) << before << q.x << " " << q.y;
      low = std::min(low, q.y);
      high = std::max(high, q.y);
    }
    EXPECT_GT(high - low, 0.7 * (box.y1 - box.y0)) << before;
  }
}

// A floor plan in a fitted frame (x-max 0, y-max 0) lies wholly inside its frame and in its middle:
// "-2D-" turned by 30 degrees, and "-BB-", which bends by 90 degrees and is taller than the frame's
// proportions at its own length.
TEST(PicturesSession, AFittedFloorPlanLiesInsideItsFrame) {
  const char* cases[] = {"SKIP,'-2D-'\nPSUR,1000,0,30,0,0,700,100\n", "SKIP,'-BB-'\nPSUR,1000,0,0,0,0,700,100\n"};
  for (const char* plan : cases) {
    ScratchFolder folder;
    const RunResult r =
        run_tarvo(TARVO_BINARY, {"--terminal"}, std::string("LANG,'E'\n") + plan + "HCOP,'plan',-1\nEXIT\n", folder.path);
    ASSERT_EQ(r.exit_code, 0) << r.errors;
    const std::string eps = folder.read("plan.PS");
    const Box box = frame_of(eps, 4);
    const std::vector<Point> drawn = points_after(eps, "% ----- Draufsicht von");
    ASSERT_GT(drawn.size(), 20u) << plan;
    Box extent{1e9, -1e9, 1e9, -1e9};
    for (const Point& q : drawn) {
      EXPECT_TRUE(box.holds(q, 1.0)) << plan << q.x << " " << q.y;
      extent.x0 = std::min(extent.x0, q.x);
      extent.x1 = std::max(extent.x1, q.x);
      extent.y0 = std::min(extent.y0, q.y);
      extent.y1 = std::max(extent.y1, q.y);
    }
    EXPECT_NEAR((extent.x0 + extent.x1) / 2, (box.x0 + box.x1) / 2, 0.1 * (box.x1 - box.x0)) << plan;
    EXPECT_NEAR((extent.y0 + extent.y1) / 2, (box.y0 + box.y1) / 2, 0.1 * (box.y1 - box.y0)) << plan;
  }
}

}  // namespace
}  // namespace tarvo::e2e

// The hardcopy: device word and file, the text block at the foot of the page, the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ghostscript.h"
#include "interp/path_names.h"
#include "optics/optics_line.h"
#include "plots/recorded_list.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plot_fixture.h"
#include "plots/hardcopy.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "support/small_disk.h"

namespace tarvo {
namespace {

using testing::PlotProgram;

struct HardcopyProgram : PlotProgram {
  HardcopyProgram() {
    p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER] = t.dir.path.string() + "/";
    p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TEST";
    p.SYSTEM_TITLE.title = "Testlinie";
    p.READER_STATE.hooks.current_system = [](const Program& q) { return q.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.trimmed(); };
    p.BEAM_STATE.mass_number = 12.0;
    p.BEAM_STATE.charge_state = 6.0;
    p.BEAM_STATE.velocity = 40.0;
    p.BEAM_STATE.horizontal_emittance = 10.0;
    p.BEAM_STATE.vertical_emittance = 5.0;
  }
};

TEST(Hardcopy, OpenPictureAndCloseWriteTheTextBlock) {
  HardcopyProgram h;
  Program& p = h.p;
  h.t.in.str("t1\n");
  p.INPUT_LINE = "hcop 1";
  p.PLOT_SETTINGS.PICTURE_NAME = "penv";
  std::string device;
  ASSERT_EQ(HCOP_OPEN(p, " ", 1, device), 0) << h.t.output();
  EXPECT_EQ(device, "PS4P");  // the four-square layout: frame switch off
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_POSTSCRIPT_FILE].view().substr(0, h.t.dir.file("t1.PS").size()),
            h.t.dir.file("t1.PS"));
  EXPECT_EQ(p.PLOT_SETTINGS.colour_pattern, 4);
  HPBOX(p, device, 10, " ");
  PLOTX(p, 5, 5, 3);
  PLOTX(p, 15, 20, 2);
  EXPECT_EQ(HCOP_CLOSE(p, 1), 0);
  const std::string file = h.t.dir.read("t1.PS");
  EXPECT_EQ(file.rfind("%!PS-Adobe-2.0", 0), 0u);
  EXPECT_NE(file.find("%%BoundingBox:      0      0    595    842"), std::string::npos);
  EXPECT_NE(file.find("(TEST:  Testlinie) tx"), std::string::npos) << file;
  EXPECT_NE(file.find("(Masse= 12.0000 Ladung= 6.0 Energie="), std::string::npos) << file;
  EXPECT_NE(file.find("MeV/u Emittanzen=  10.000   5.000 pi mm*mrad) tx"), std::string::npos) << file;
  EXPECT_NE(file.find("(hcop 1) tx"), std::string::npos);
  EXPECT_NE(file.find("(TARVO  - Version"), std::string::npos);
  EXPECT_NE(file.find("Datum: 05.03.2015, Zeit: 09:05:03"), std::string::npos) << file;
  EXPECT_NE(file.find("t1.PS) rb show m"), std::string::npos) << file;
  EXPECT_NE(file.find("(penv)"), std::string::npos) << file;
  const auto r = testing::ghostscript(h.t.dir.file("t1.PS"), "png16m", h.t.dir.file("t1.png"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  const auto text = testing::ghostscript(h.t.dir.file("t1.PS"), "txtwrite", h.t.dir.file("t1.txt"));
  EXPECT_NE(testing::slurp(h.t.dir.file("t1.txt")).find("hcop 1"), std::string::npos);
}

TEST(Hardcopy, DeviceWordByKindAndFrameSwitch) {
  struct Case {
    int kind;
    bool frames;
    const char* word;
    int pattern;
  };
  const Case cases[] = {{1, true, "PS4Q", 4},  {11, true, "PS4Q", 5}, {1, false, "PS4P", 4}, {3, true, "PS4M", 4},
                        {13, false, "PS4N", 5}, {4, true, "PSLQ", 4}, {5, false, "PSLL", 4}, {6, false, "PS4W", 4},
                        {16, true, "PS4W", 5},  {0, true, "PS4Q", 4}, {7, false, "PS4P", 4}, {19, true, "PS4Q", 5}};
  for (const Case& c : cases) {
    HardcopyProgram h;
    h.p.HCOP_STATE.HCOP_SWITCH = c.frames;
    std::string device;
    ASSERT_EQ(HCOP_OPEN(h.p, "x", c.kind, device), 0) << c.kind;
    EXPECT_EQ(device, c.word) << c.kind << " " << c.frames;
    EXPECT_EQ(h.p.PLOT_SETTINGS.colour_pattern, c.pattern) << c.kind;
  }
}

TEST(Hardcopy, NamesThatGiveNoHardcopy) {
  HardcopyProgram h;
  Program& p = h.p;
  std::string device = "keep";
  // "&" alone becomes the system name with ".PS", in the hardcopy folder.
  ASSERT_EQ(HCOP_OPEN(p, "&", 1, device), 0);
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_POSTSCRIPT_FILE].trimmed(), h.t.dir.file("TEST.PS"));
  device = "";
  // A folder: remembered as the hardcopy folder, the path line, −1, the earlier device word.
  std::filesystem::create_directory(h.t.dir.path / "sub");
  const std::string folder = h.t.dir.path.string() + "/sub/";
  EXPECT_EQ(HCOP_OPEN(p, folder, 3, device), -1);
  EXPECT_EQ(device, "PS4P");
  EXPECT_NE(h.t.output().find(" PS-Hardcopy-Pfad: \"" + folder + "\""), std::string::npos) << h.t.output();
  EXPECT_EQ(p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER].trimmed(), folder);
  EXPECT_EQ(HCOP_OPEN(p, "a]b", 1, device), -2);
  // A cancelled dialog: −1, nothing printed.
  const std::string before = h.t.output();
  h.t.in.str("");
  EXPECT_EQ(HCOP_OPEN(p, " ", 1, device), -1);
  EXPECT_EQ(h.t.output().find("PS-Hardcopy-File", before.size()), std::string::npos);
}

TEST(Hardcopy, AnEmptyWindowGivesNoFileAndNoSuccess) {
  HardcopyProgram h;
  Program& p = h.p;
  const int pattern = p.PLOT_SETTINGS.colour_pattern;
  EXPECT_EQ(HCOP(p, "h.ps", 11, 1), -1);
  EXPECT_FALSE(std::filesystem::exists(h.t.dir.file("h.ps")));
  EXPECT_NE(h.t.output().find(" +++ Hardcopy: das Fenster enthält kein Bild"), std::string::npos) << h.t.output();
  // Nothing about the exchange comments: no PostScript file was ever open.
  EXPECT_EQ(h.t.output().find("PostScript-Datei offen"), std::string::npos) << h.t.output();
  EXPECT_EQ(p.PLOT_SETTINGS.colour_pattern, pattern == 0 ? 3 : pattern);  // 0 is the default pattern 3
}

// The paintings of a PostScript page in the order written: what paints (stroke or fill, colour,
// dash, width) and the path's points, as written ("x y m", "x y l", "x y p"), with the line of
// the file each point's numbers stand on. The arrays of points that a fill shares with later
// outlines ("/q1 [" ... "] def") and the procedures that draw along them (af, ab, mf, mb) are
// followed, so a point drawn along an array has the line it was written on in the array. An
// outline is taken piece by piece (a piece from a move on), as the pieces of an outline paint
// each on its own; a fill whole.
struct Painting {
  std::string paint;
  std::vector<std::string> path;
  std::vector<int> lines;
  std::string key() const {
    std::string k = paint;
    for (const std::string& line : path) k += "|" + line;
    return k;
  }
};

std::vector<Painting> paintings(const std::string& file) {
  std::vector<Painting> out;
  std::istringstream in(file);
  std::string colour = "c1", dash = "[] 0 setdash", width = "1";
  Painting path;
  struct Written {
    std::string xy;
    int line;
  };
  std::map<std::string, std::vector<Written>> arrays;
  std::vector<Written>* array = nullptr;
  const auto add = [&path](const Written& w, const char* op) {
    path.path.push_back(w.xy + op);
    path.lines.push_back(w.line);
  };
  const auto stroked = [&](const std::string& what) {
    for (std::size_t k = 0; k < path.path.size(); ++k) {
      if (k == 0 || path.path[k].back() != 'l') out.push_back({what, {}, {}});
      out.back().path.push_back(path.path[k]);
      out.back().lines.push_back(path.lines[k]);
    }
  };
  bool drawing = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line == "c1 np") drawing = true;
    if (!drawing || line.empty() || line[0] == '%') continue;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (array != nullptr) {
      if (w.size() == 2) {
        array->push_back({w[0] + " " + w[1], number});
        continue;
      }
      array = nullptr;  // "] def qN af"
      w.erase(w.begin(), w.begin() + 2);
    }
    if (w.size() == 2 && w[0][0] == '/' && w[1] == "[") {
      array = &arrays[w[0].substr(1)];
      array->clear();
      continue;
    }
    // The procedures: Ghostscript checks what they draw against the page of the plain replay.
    if (!w.empty() && (w[0] == "/af" || w[0] == "/ab" || w[0] == "/mf" || w[0] == "/mb")) continue;
    if (w.size() >= 2 && w.size() % 2 == 0 && arrays.contains(w[0])) {
      for (std::size_t k = 0; k + 1 < w.size(); k += 2) {
        const std::vector<Written>& a = arrays[w[k]];
        const std::string& how = w[k + 1];
        const bool forward = how == "af" || how == "mf";
        for (std::size_t j = 0; j < a.size(); ++j) add(a[forward ? j : a.size() - 1 - j], j == 0 && how[0] == 'm' ? " m" : " l");
      }
      continue;
    }
    if (w.size() == 3 && (w[2] == "m" || w[2] == "l" || w[2] == "p")) {
      add({w[0] + " " + w[1], number}, w[2] == "m" ? " m" : w[2] == "l" ? " l" : " p");
    } else if (line.find("setdash") != std::string::npos) {
      dash = line;
    } else if (!w.empty() && w.back() == "slw") {
      width = w[0];
    } else if (w.size() >= 4 && w[0] == "gs" && w[w.size() - 2] == "f" && w.back() == "gr") {
      std::string fill;
      for (std::size_t k = 1; k + 2 < w.size(); ++k) fill += (k > 1 ? " " : "") + w[k];
      out.push_back({"fill " + fill + " then outline", path.path, path.lines});  // the path stays for the outline
      path = {};
    } else if (w.size() == 1 && w[0].size() >= 2 && w[0][0] == 'c' && std::isdigit(static_cast<unsigned char>(w[0][1]))) {
      colour = w[0];  // the colour of the drawing text that follows
    } else if (!w.empty() && (w.back() == "s" || w.back() == "f")) {
      if (w.size() >= 2) colour = line.substr(0, line.rfind(' '));
      if (w.back() == "f") out.push_back({"fill " + colour, path.path, path.lines});
      if (w.back() == "s" && !path.path.empty()) stroked("stroke " + colour + " " + dash + " " + width);
      if (w.back() == "s" && path.path.empty() && !out.empty()) out.back().paint += " outlined " + colour + " " + dash + " " + width;
      path = {};
    }
  }
  return out;
}

// The line segments of the paintings that the file writes more than once: the same two points
// (in either order) drawn in a path from numbers standing on other lines of the file than where
// that segment was written before. Each with the paintings that draw it.
std::map<std::pair<std::string, std::string>, std::set<std::size_t>> segments_written_twice(const std::vector<Painting>& all) {
  std::map<std::pair<std::string, std::string>, std::set<std::pair<int, int>>> written;
  std::map<std::pair<std::string, std::string>, std::set<std::size_t>> drawn_by;
  const auto xy = [](const std::string& entry) { return entry.substr(0, entry.size() - 2); };
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Painting& w = all[k];
    for (std::size_t j = 1; j < w.path.size(); ++j) {
      if (w.path[j].back() != 'l' || xy(w.path[j - 1]) == xy(w.path[j])) continue;
      const std::string a = xy(w.path[j - 1]), b = xy(w.path[j]);
      const std::pair<std::string, std::string> ends = a < b ? std::pair{a, b} : std::pair{b, a};
      written[ends].insert(std::minmax(w.lines[j - 1], w.lines[j]));
      drawn_by[ends].insert(k);
    }
  }
  std::map<std::pair<std::string, std::string>, std::set<std::size_t>> twice;
  for (const auto& [ends, at] : written)
    if (at.size() > 1) twice[ends] = drawn_by[ends];
  return twice;
}

// The envelope plot of a short line in display mode 2 (half-widths with the band between them,
// then the aperture diagram again over the curves), on paper, in both builds: each painting the
// replay sends twice (the element boxes, the beam axis) is written once, at its last place, so
// every path is still there in the same order of overlap and the page looks the same. The line
// is long enough for the band to come in two pieces.
struct EnvelopeOnPaper : testing::OpticsLine, ::testing::WithParamInterface<BuildVariant> {
  EnvelopeOnPaper() : OpticsLine(GetParam()) {
    p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER] = t.dir.path.string() + "/";
    start_beam(10, 10, 4, 4);
    for (int cell = 0; cell < 30; ++cell) {
      add(2, 500, 0, 1);
      const int q = add(3, 200, cell % 2 == 0 ? 0.002 : -0.002, 1);
      table.param(q, 6) = table.param(q, 7) = 40;
      add(2, 300, 0, 1);
      add(5, 1.0, 5000, 1);
    }
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 50.0f};
    VARUS(p);
    testing::open_screen(p);
    LOESCH(p, 0);
    PLAPER(p, 1, 0, 3, 2, 2, 0, 1, "t");
    PLENV(p, 3, 2, 0, -1, 0);
  }
};
INSTANTIATE_TEST_SUITE_P(BothBuilds, EnvelopeOnPaper, ::testing::Values(BuildVariant::Later, BuildVariant::Earlier));

TEST_P(EnvelopeOnPaper, EachPaintingIsWrittenOnceAtItsLastPlaceAndThePageLooksTheSame) {
  // Every painting as the replay sends it: the file opened and closed around a plain replay.
  std::string device;
  p.HCOP_STATE.HCOP_SWITCH = p.PLOT_DEVICE.FRAME_SWITCH;
  ASSERT_EQ(HCOP_OPEN(p, "all", 6, device), 0);
  SPLOT_REPLAY(p, 0, device, 1, 0);
  HCOP_CLOSE(p, 0);
  ASSERT_EQ(HCOP(p, "once", 6, 0), 0) << output();
  const std::vector<Painting> all = paintings(t.dir.read("all.PS"));
  const std::vector<Painting> once = paintings(t.dir.read("once.PS"));

  // The replay paints the element boxes and the axis twice.
  std::map<std::string, int> last;
  for (std::size_t k = 0; k < all.size(); ++k) last[all[k].key()] = static_cast<int>(k);
  ASSERT_LE(last.size() + 10, all.size());
  // The hardcopy: the paintings of the replay, each only where the replay paints it the last time.
  std::vector<std::string> expected;
  for (std::size_t k = 0; k < all.size(); ++k)
    if (last[all[k].key()] == static_cast<int>(k)) expected.push_back(all[k].key());
  std::vector<std::string> written;
  for (const Painting& w : once) written.push_back(w.key());
  EXPECT_EQ(written, expected);
  // No line segment is stroked twice in one colour, dash and width.
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> stroked;
  for (std::size_t k = 0; k < once.size(); ++k) {
    if (once[k].paint.rfind("stroke", 0) != 0) continue;
    for (std::size_t j = 1; j < once[k].path.size(); ++j) {
      if (once[k].path[j].back() != 'l') continue;
      const std::string a = once[k].path[j - 1].substr(0, once[k].path[j - 1].size() - 2);
      const std::string b = once[k].path[j].substr(0, once[k].path[j].size() - 2);
      if (a == b) continue;
      const auto [at, added] = stroked.try_emplace({once[k].paint, std::min(a, b), std::max(a, b)}, k);
      EXPECT_TRUE(added || at->second == k) << a << " - " << b << " in paintings " << at->second << " and " << k;
    }
  }
  // The same page, pixel for pixel.
  const auto before = testing::ghostscript(t.dir.file("all.PS"), "ppmraw", t.dir.file("all.ppm"), "-r100");
  const auto after = testing::ghostscript(t.dir.file("once.PS"), "ppmraw", t.dir.file("once.ppm"), "-r100");
  ASSERT_EQ(after.status, 0) << after.errors;
  EXPECT_EQ(after.errors, "");
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_GT(after.dark_pixels(), 1000);
  EXPECT_TRUE(after.rgb == before.rgb);
  EXPECT_LT(t.dir.read("once.PS").size(), t.dir.read("all.PS").size());
}

// A full disk, at the first line of the file or in the middle of the page: the hardcopy says that
// writing failed and names the file (not that the window holds no picture), and leaves no file: an
// old one of that name stays as it was.
TEST_P(EnvelopeOnPaper, AFullDiskNamesTheFileAndLeavesTheOldOne) {
  const std::string file = t.dir.file("full.PS");
  for (const rlim_t bytes : {rlim_t{0}, rlim_t{6000}}) {
    SCOPED_TRACE(bytes);
    t.dir.write("full.PS", "old page\n");
    t.out.str("");
    int result = 0;
    {
      testing::SmallDisk disk(bytes);
      result = HCOP(p, "full", 6, 0);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(t.dir.read("full.PS"), "old page\n");
    EXPECT_FALSE(std::filesystem::exists(file + ".~tmp"));
    EXPECT_NE(output().find(" +++ Fehler: Schreiben fehlgeschlagen (Platte voll?); die Datei bleibt, wie sie war:\n    \"" +
                            file + "\""),
              std::string::npos)
        << output();
    EXPECT_EQ(output().find("kein Bild"), std::string::npos) << output();
  }
}

// The band of the envelope is filled along the points of both curves, which are then stroked:
// the hardcopy writes those points once, and the curves draw along them. The only segments the
// page draws from numbers written at two places are the edges where one piece of the band meets
// the next (each piece is a polygon of its own, filled before the curves of its stretch) and
// those of an outline that goes back along itself (an element box of no height, whose stroke
// turns at a join, not at a cap).
TEST_P(EnvelopeOnPaper, TheBandAndItsCurvesShareTheirPointsAndNoSegmentIsWrittenTwice) {
  ASSERT_EQ(HCOP(p, "once", 6, 0), 0) << output();
  const std::vector<Painting> once = paintings(t.dir.read("once.PS"));
  std::set<std::size_t> bands;
  for (std::size_t k = 0; k < once.size(); ++k)
    if (once[k].paint == "fill c15") bands.insert(k);
  ASSERT_GE(bands.size(), 2u);
  // Each piece of the band: a move, one curve forward, the other backward; then both curves.
  for (const std::size_t k : bands) {
    ASSERT_GT(once[k].path.size(), 100u);
    EXPECT_EQ(once[k + 1].path.size() + once[k + 2].path.size() + 1, once[k].path.size()) << k;
  }
  int joints = 0;
  for (const auto& [ends, drawn_by] : segments_written_twice(once)) {
    if (drawn_by.size() == 1 && once[*drawn_by.begin()].paint.find("then outline") != std::string::npos) continue;
    ++joints;
    const auto x = [](const std::string& xy) { return xy.substr(0, xy.find(' ')); };
    EXPECT_EQ(x(ends.first), x(ends.second)) << ends.first << " - " << ends.second;
    EXPECT_EQ(drawn_by.size(), 2u) << ends.first << " - " << ends.second;
    for (const std::size_t k : drawn_by) EXPECT_TRUE(bands.contains(k)) << ends.first << " - " << ends.second << " in " << once[k].paint;
  }
  EXPECT_EQ(joints, static_cast<int>(bands.size()) - 1);
}

}  // namespace
}  // namespace tarvo

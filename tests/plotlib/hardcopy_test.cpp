// The hardcopy: device word and file, the text block at the foot of the page, the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "ghostscript.h"
#include "interp/path_names.h"
#include "plot_fixture.h"
#include "plots/hardcopy.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"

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

}  // namespace
}  // namespace tarvo

// The report dialog: cell items, the page grid with its frame and title anchor, comment and text
// lines, diagram numbering and the refusal of short lines.
#include <gtest/gtest.h>

#include <string>

#include "optics/optics_line.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/ghostscript.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plotlib/text_pages.h"
#include "reports/report_sheet.h"

namespace tarvo::testing {
namespace {

TEST(CellItems, ReadAbsoluteRelativeAndKeptForms) {
  struct Case {
    const char* item;
    int value;
    float offset;
  };
  // From column 3 with offset 0.7.
  const Case cases[] = {{"=", 3, 0.7f},      {"5", 5, 0.0f},      {"3+0.5", 3, 0.5f}, {"3-0.5", 3, -0.5f},
                        {"+1", 4, 0.0f},     {"-1", 2, 0.0f},     {"+1-0.2", 4, -0.2f}, {"x", 3, 0.0f},
                        {"+x", 3, 0.0f}};
  for (const Case& c : cases) {
    std::int32_t value = 3;
    float offset = 0.7f;
    XDX(c.item, value, offset);
    EXPECT_EQ(value, c.value) << c.item;
    EXPECT_FLOAT_EQ(offset, c.offset) << c.item;
  }
}

struct ReportDialog : OpticsLine {
  int line(const std::string& text) {
    p.INPUT_LINE = text;
    return REPORT(p);
  }
};

// The file line echoes the name as typed: the padding behind it (blanks or NULs) stays out of the
// quotes and out of the name.
TEST_F(ReportDialog, FileLineEchoesTheNameWithoutItsPadding) {
  line("-f sub\\r3" + std::string(200, '\0'));
  EXPECT_NE(output().find(" \"sub/r3\"\n"), std::string::npos) << output();
  EXPECT_EQ(p.REPORT_STATE.REPORT_FILE.substr(p.REPORT_STATE.REPORT_FILE.size() - 9), "sub\\r3.ps");
}

TEST_F(ReportDialog, PageLineLaysGridFrameAndTitle) {
  drift(1000.0);
  VARUS(p);
  EPS_SET_FILE_NAME(p, t.dir.file("sheet.ps"));
  const ReportState& r = p.REPORT_STATE;
  EXPECT_EQ(line("-p PS4P 2 1 3 1.5 2 4 - 0.5 1.0"), 0);
  const float columns[] = {2.0f, 11.0f, 20.0f};
  for (int i = 0; i <= 2; ++i) EXPECT_NEAR(G_BLATT_X(p, i), columns[i], 1e-4) << i;
  const float rows[] = {3.0f, 8.925f, 14.85f, 20.775f, 26.7f};
  for (int j = 0; j <= 4; ++j) EXPECT_NEAR(G_BLATT_Y(p, j), rows[j], 1e-4) << j;
  EXPECT_NEAR(r.PAGE_FRAME[0], 1.3334f, 1e-5);
  EXPECT_NEAR(r.PAGE_FRAME[1], 20.3333f, 1e-5);
  EXPECT_NEAR(r.PAGE_FRAME[2], 2.0001f, 1e-5);
  EXPECT_NEAR(r.PAGE_FRAME[3], 28.69995f, 1e-4);
  EXPECT_NEAR(r.TITLE_X, 2.0f, 1e-5);
  EXPECT_NEAR(r.TITLE_Y, 27.2f, 1e-5);
  EXPECT_EQ(r.TITLE_ANGLE, 0.0f);

  // Comments, a short diagram line (its number is taken), a text box whose lines are text.
  EXPECT_EQ(line("! a comment -x"), 0);
  EXPECT_EQ(line("-d + 1 1 1 1 ~ ~"), 0);
  EXPECT_NE(output().find("weniger als 11 Diagrammparameter"), std::string::npos);
  EXPECT_EQ(r.DIAG_COUNT, 1);
  EXPECT_EQ(line("-D + 1 1 1 1 ~ ~ ~ ~ 3"), 0);  // upper case: no option word
  EXPECT_EQ(r.DIAG_COUNT, 1);
  EXPECT_EQ(line("-diagram + 2 9 1 3 ~ ~ ~ ~ 3"), 0);
  EXPECT_EQ(r.DIAG_COUNT, 2);
  EXPECT_EQ(r.CELL_ROW, 4);   // limited to the grid
  EXPECT_EQ(r.CELL_ROWS, 1);  // and the span with it
  EXPECT_EQ(line("-r 1 1 1 1 2 1 0.4 0.5 1"), 0);
  EXPECT_TRUE(r.TEXT_MODE);
  EXPECT_EQ(line("-x"), 0);  // text
  EXPECT_EQ(line("-r more"), 0);
  EXPECT_TRUE(r.TEXT_MODE);
  EXPECT_EQ(line("-r   "), 0);
  EXPECT_FALSE(r.TEXT_MODE);
  EXPECT_EQ(line("-x"), 2);
  EXPECT_EQ(p.RUN_FLAGS.REPORT_WORD, 0);
  const Rendering png = ghostscript(t.dir.file("sheet.ps"), "png16m", t.dir.file("sheet.png"));
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.errors, "");

  // The title strip on the left.
  EPS_SET_FILE_NAME(p, t.dir.file("left.ps"));
  line("-p PS4P 2 1 3 1.5 2 4 + 0.5 1.0");
  EXPECT_NEAR(G_BLATT_X(p, 0), 3.5f, 1e-5);
  EXPECT_NEAR(G_BLATT_Y(p, 4), 28.2f, 1e-4);
  EXPECT_NEAR(r.TITLE_X, 3.0f, 1e-5);
  EXPECT_NEAR(r.TITLE_Y, 3.0f, 1e-5);
  EXPECT_EQ(r.TITLE_ANGLE, 90.0f);
  EXPECT_EQ(line("-*"), 1);
}

// A page code of the screen draws the sheet into the graphics window: the page frame, then the
// diagram frames of the cells.
TEST_F(ReportDialog, ScreenPageCodeDrawsIntoTheGraphicsWindow) {
  drift(1000.0);
  VARUS(p);
  Frame& frame = t.frame;
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = 640;
  config.numypixels = 480;
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  PLOTS_SET_CONFIG(p, config);
  GRAPH_OPEN(p, "HKR ");
  EXPECT_EQ(line("-p HKR  2 1 3 1.5 2 4 - 0.5 1.0"), 0);
  const std::size_t page = t.frame.drawing(GRAPHICS_WINDOW_UNIT).size();
  EXPECT_GT(page, 0u);
  line("-t 0.3 0.2 0.2 0 0 0 0");
  line("-d + 1 1 1 1 0 1000 0 1 1 1");  // an envelope diagram
  const std::size_t one = t.frame.drawing(GRAPHICS_WINDOW_UNIT).size();
  EXPECT_GT(one, page);
  // The diagram's frame stands in the cell: its lines span the cell's width and height.
  float x = 0, w = 0, y = 0, h = 0;
  G_BLATT_CELL(p, 0, 1, 0, 1, 0.3f, 0.3f, x, w, y, h);
  const PlotDeviceState& d = p.PLOT_DEVICE;
  EXPECT_NEAR(d.FRAME_X0[1], x, 1e-4);
  EXPECT_NEAR(d.FRAME_XLEN[1], w, 1e-4);
  EXPECT_NEAR(d.FRAME_YLEN[1], h, 1e-4);
  int left = 1 << 30, right = -1, bottom = -1, top = 1 << 30;
  const std::vector<DrawOp>& ops = t.frame.drawing(GRAPHICS_WINDOW_UNIT);
  for (std::size_t k = page; k < one; ++k) {
    const DrawOp& op = ops[k];
    std::vector<Point> points;
    if (op.kind == DrawKind::LineTo) points = {op.at};
    if (op.kind == DrawKind::Polygon && !op.filled) points = op.points;
    for (const Point& q : points) {
      left = std::min(left, q.x);
      right = std::max(right, q.x);
      top = std::min(top, q.y);
      bottom = std::max(bottom, q.y);
    }
  }
  EXPECT_NEAR(right - left, w * d.UNITS_PER_CM_X, 2.0);
  EXPECT_NEAR(bottom - top, h * d.UNITS_PER_CM_Y, 2.0);
  line("-d + 2 2 1 1 0 1000 0 1 7");
  EXPECT_GT(t.frame.drawing(GRAPHICS_WINDOW_UNIT).size(), one);
  EXPECT_EQ(p.REPORT_STATE.DIAG_COUNT, 2);
  // The end of a screen page: no file was written.
  EXPECT_EQ(line("-x"), 3);
}

// Tables at their ends: a grid beyond 32, 300 new diagrams on a page, cells leaving the grid, an
// envelope quantity outside 1..8: each refused with its message, nothing written outside a table.
TEST_F(ReportDialog, RefusesLinesWhoseIndicesLeaveTheirTables) {
  drift(1000.0);
  VARUS(p);
  EPS_SET_FILE_NAME(p, t.dir.file("big.ps"));
  const ReportState& r = p.REPORT_STATE;
  line("-p PS4P 1 1 1 1 40 40 - 0.5 1.0");
  EXPECT_EQ(r.GRID_COLUMNS, 0);
  line("-p PS4P 1 1 1 1 2 2 - 0.5 1.0");
  line("-d + 3 1 1 1 0 1 0 1 7");    // column 3 of 2
  line("-d + 2 1 2 1 0 1 0 1 7");    // columns 2..3 of 2
  line("-d + 0 1 1 1 0 1 0 1 7");    // column 0
  EXPECT_EQ(r.DIAG_COUNT, 0);
  line("-d + 1 1 1 1 0 1 0 1 1 9");  // envelope quantity 9
  line("-d + 1 1 1 1 0 1 0 1 2 88");  // phase-space coordinates 8, 8
  line("-d + 1 1 1 1 0 1 0 1 4 5");  // alignment case 0
  for (int k = 0; k < 300; ++k) line("-d + 1 1 1 1 0 1 0 1 7");
  EXPECT_EQ(r.DIAG_COUNT, 256);
  const std::string out = output();
  for (const char* text : {"Raster  40  40", "Spalte, Spalten, Zeile, Zeilen)   3   1   1   1", "Größe   9 außerhalb 1 bis 8",
                           "Koordinaten    88", "Justier-Fall     5", "mehr als 256 Diagramme"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  EXPECT_EQ(line("-x"), 2);
}

// A phase-space diagram takes its axis texts and ranges from the coordinates of item 12 and gives
// window 1 and the histogram settings back afterwards.
TEST_F(ReportDialog, PhaseSpaceLineGivesTheWindowBack) {
  drift(1000.0);
  VARUS(p);
  EPS_SET_FILE_NAME(p, t.dir.file("phase.ps"));
  PlotSettings& ps = p.PLOT_SETTINGS;
  ps.PHASE_DISPLAY.window_coord[1] = {3, 4};
  ps.HISTOGRAM_BINS = 100;
  ps.PLOT_SCALE_VALUES[1] = 5.0f;
  ps.PLOT_SCALE_VALUES[2] = 0.01f;
  const ReportState& r = p.REPORT_STATE;
  line("-p PS4P 2 1 3 1.5 2 4 - 0.5 1.0");
  line("-t 0.3 0.2 0.2 0 0 0 0");
  line("-d + 1 1 1 1 ~ ~ ~ ~ 2 12 1");
  EXPECT_EQ(r.X_AXIS_TEXT.substr(0, 6), "x[mm] ");
  EXPECT_EQ(r.Y_AXIS_TEXT.substr(0, 8), "x'[rad] ");
  EXPECT_FLOAT_EQ(r.X_MIN, -5.0f);
  EXPECT_FLOAT_EQ(r.Y_MAX, 0.01f);
  EXPECT_EQ(ps.PHASE_DISPLAY.window_coord[1], (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(ps.diagram_map[0], 1);
  line("-d + 2 1 1 1 ~ ~ 0 40 2 10 500");  // a histogram of x with 256 bins up to 40 counts
  EXPECT_EQ(r.Y_AXIS_TEXT.substr(0, 2), ". ");
  EXPECT_EQ(ps.HISTOGRAM_BINS, 100);
  EXPECT_EQ(line("-x"), 2);
  EXPECT_EQ(ghostscript(t.dir.file("phase.ps"), "png16m", t.dir.file("phase.png")).errors, "");
}

// An alignment line runs the alignment study into the cell and gives window 1 and the slots back.
TEST_F(ReportDialog, AlignmentLineGivesTheWindowAndTheSlotsBack) {
  drift(1000.0);
  VARUS(p);
  EPS_SET_FILE_NAME(p, t.dir.file("align.ps"));
  PlotSettings& ps = p.PLOT_SETTINGS;
  ps.PHASE_DISPLAY.window_coord[1] = {3, 4};
  const int count = ps.PHASE_DISPLAY.window_count;
  line("-p PS4P 2 1 3 1.5 2 4 - 0.5 1.0");
  for (const char* variant : {"11", "12", "13", "14", "15"}) {
    line(std::string("-d + 1 1 1 1 ~ ~ ~ ~ 4 ") + variant);
    EXPECT_EQ(ps.PHASE_DISPLAY.window_coord[1], (std::array<std::int32_t, 2>{3, 4})) << variant;
    EXPECT_EQ(ps.PHASE_DISPLAY.window_count, count) << variant;
    EXPECT_EQ(ps.diagram_map[0], 1) << variant;
    EXPECT_EQ(ps.diagram_map[2], 3) << variant;
  }
  EXPECT_EQ(output().find("not available"), std::string::npos) << output();
  EXPECT_EQ(line("-x"), 2);
}

}  // namespace
}  // namespace tarvo::testing

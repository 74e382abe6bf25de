// The screen driver as the recording terminal frame sees it: polylines, fills, colours, fonts,
// text rotation and the click wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot_fixture.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"

namespace tarvo {
namespace {

using testing::PlotProgram;

// Keeps the ops of one kind in their recorded order.
std::vector<DrawOp> of_kind(const std::vector<DrawOp>& ops, DrawKind kind) {
  std::vector<DrawOp> out;
  for (const DrawOp& op : ops)
    if (op.kind == kind) out.push_back(op);
  return out;
}

// One move and 1023 draws fill the point buffer (1024 points) without drawing. The next draw
// flushes 1023 LineTo ops and restarts the path from its last point (x = 1023 % 500 = 23) plus the
// new point, giving count 2.
TEST(ScreenDriver, FullPathContinuesWithoutAGap) {
  PlotProgram t;
  t.open_screen();
  PLOTS_PEN(t.p, 0, 0, 3);
  for (int i = 1; i <= 1023; ++i) PLOTS_PEN(t.p, static_cast<float>(i % 500), 1, 2);
  EXPECT_TRUE(of_kind(t.screen_ops(), DrawKind::LineTo).empty());
  PLOTS_PEN(t.p, 7, 7, 2);  // the path is full: drawn, and continued from its last point
  EXPECT_EQ(of_kind(t.screen_ops(), DrawKind::LineTo).size(), 1023u);
  EXPECT_EQ(t.p.PLOT_SCREEN.SCREEN_PATH_COUNT, 2);
  EXPECT_EQ(t.p.PLOT_SCREEN.SCREEN_PATH[0].x, 1023 % 500);
  // A move ends the two-point path, which adds one LineTo to (7,7).
  PLOTS_PEN(t.p, 9, 9, 3);
  const auto lines = of_kind(t.screen_ops(), DrawKind::LineTo);
  ASSERT_EQ(lines.size(), 1024u);
  EXPECT_EQ(lines.back().at.x, 7);
  PLOTS_PEN(t.p, 5, 5, 3);  // a move after a single move draws nothing
  EXPECT_EQ(of_kind(t.screen_ops(), DrawKind::LineTo).size(), 1024u);
}

// A pixel column keeps up to four points unchanged. With more, it keeps its first, lowest, highest
// and last points in path order. In "six: high before low", column 1 holds 5,9,6,2,3,4: first 5,
// highest 9 at index 1, lowest 2 at index 3, last 4, giving 5,9,2,4.
TEST(ScreenDriver, CrowdedPixelColumnsKeepTheirFirstLowestHighestAndLastPoint) {
  struct Case {
    const char* name;
    std::vector<Point> path;
    std::vector<Point> shown;
  };
  const Case cases[] = {
      {"four in a column stay", {{1, 5}, {1, 9}, {1, 2}, {1, 4}, {2, 0}}, {{1, 5}, {1, 9}, {1, 2}, {1, 4}, {2, 0}}},
      {"six: high before low", {{1, 5}, {1, 9}, {1, 6}, {1, 2}, {1, 3}, {1, 4}, {2, 0}},
       {{1, 5}, {1, 9}, {1, 2}, {1, 4}, {2, 0}}},
      {"first is lowest, last is highest", {{0, 1}, {3, 0}, {3, 4}, {3, 2}, {3, 3}, {3, 8}}, {{0, 1}, {3, 0}, {3, 8}}},
      {"a column left and met again", {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 0}},
       {{1, 1}, {1, 2}, {2, 2}, {1, 3}, {1, 6}, {1, 0}}},
      {"ties: the first lowest and the first highest", {{1, 5}, {1, 2}, {1, 9}, {1, 2}, {1, 9}, {1, 4}},
       {{1, 5}, {1, 2}, {1, 9}, {1, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Behind a long lead-in of points one column apart, which stays as it is.
    std::vector<Point> path, shown;
    // Each lead-in point has its own column, so all 300 come out unchanged.
    for (int x = -300; x < 0; ++x) path.push_back({x, 0});
    path.insert(path.end(), c.path.begin(), c.path.end());
    thin_pixel_columns(path, shown);
    ASSERT_GE(shown.size(), 300u);
    // The ASSERT_GE above guards this erase, which drops the lead-in so that only the case's own
    // points are compared.
    shown.erase(shown.begin(), shown.begin() + 300);
    ASSERT_EQ(shown.size(), c.shown.size());
    for (std::size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(shown[k].x, c.shown[k].x) << k;
      EXPECT_EQ(shown[k].y, c.shown[k].y) << k;
    }
  }
}

// With at most four points in each of the 10 columns, at most 40 LineTo ops remain, yet the
// swing's extremes 10 and 89 must still appear.
TEST(ScreenDriver, ADenseCurveIsDrawnWithFourPointsAColumnAndItsExtremes) {
  PlotProgram t;
  t.open_screen();
  // 1000 points over 10 pixel columns, swinging between 10 and 90.
  PLOTS_PEN(t.p, 0.0f, 50.0f, 3);
  // Integer division k / 100 puts 100 consecutive points into each column 0..9.
  for (int k = 1; k < 1000; ++k) PLOTS_PEN(t.p, static_cast<float>(k / 100), 50.0f + 40.0f * std::sin(0.37f * k), 2);
  // The fill call ends the buffered path, whose outline lines are then counted.
  PLOTS_FILL(t.p, 1);
  const auto lines = of_kind(t.screen_ops(), DrawKind::LineTo);
  ASSERT_LE(lines.size(), 40u);
  int low = 1000, high = -1;
  for (const DrawOp& op : lines) low = std::min(low, op.at.y), high = std::max(high, op.at.y);
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 89);
  EXPECT_EQ(lines.back().at.x, 9);
}

// A fill of a single point draws nothing and empties the path. In index mode, colour 5 is painted
// with frame index 37, remapped here to rgb(1,2,3). A three-point fill gives one polygon plus two
// outline LineTo ops, with no closing line.
TEST(ScreenDriver, FillsAndColours) {
  PlotProgram t;
  t.open_screen(800, 600, 256);
  t.t.frame.remap_palette(GRAPHICS_WINDOW_UNIT, 37, rgb(1, 2, 3));
  PLOTS_PEN(t.p, 1, 1, 3);
  PLOTS_FILL(t.p, 2);  // one point: nothing, and the path is empty
  EXPECT_TRUE(of_kind(t.screen_ops(), DrawKind::Polygon).empty());
  EXPECT_EQ(t.p.PLOT_SCREEN.SCREEN_PATH_COUNT, 0);
  PLOTS_SET_COLOUR(t.p, 5);  // index mode: frame index 37
  PLOTS_PEN(t.p, 1, 1, 3);
  PLOTS_PEN(t.p, 10, 1, 2);
  PLOTS_PEN(t.p, 10, 10, 2);
  PLOTS_FILL(t.p, 3);
  const auto polygons = of_kind(t.screen_ops(), DrawKind::Polygon);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].colour, rgb(1, 2, 3));
  EXPECT_EQ(polygons[0].points.size(), 3u);
  const auto lines = of_kind(t.screen_ops(), DrawKind::LineTo);
  ASSERT_EQ(lines.size(), 2u);  // the outline stays open
  EXPECT_EQ(lines[0].colour, rgb(0, 0, 0));  // unset line colour draws black
  EXPECT_EQ(of_kind(t.screen_ops(), DrawKind::LineStyle).back().style, 0xFFFF);

  // With numcolors 1, colours come from SCREEN_PALETTE. Entry 223 is written after
  // PLOTS_SET_COLOUR, yet the polygon has it, so the palette is read when the fill is drawn.
  PlotProgram rgb_mode;
  rgb_mode.open_screen(800, 600, 1);
  PLOTS_SET_COLOUR(rgb_mode.p, 500);  // limited to 223
  rgb_mode.p.PLOT_SCREEN.SCREEN_PALETTE[223] = rgb(9, 9, 9);
  PLOTS_PEN(rgb_mode.p, 1, 1, 3);
  PLOTS_PEN(rgb_mode.p, 5, 5, 2);
  PLOTS_FILL(rgb_mode.p, 2);
  EXPECT_EQ(of_kind(rgb_mode.screen_ops(), DrawKind::Polygon)[0].colour, rgb(9, 9, 9));
}

TEST(ScreenDriver, FontsAndRotation) {
  // The height is padded to three characters: 8 becomes "h 8b".
  EXPECT_EQ(screen_font_option(11), "t'Arial'h11b");
  EXPECT_EQ(screen_font_option(8), "t'Arial'h 8b");
  EXPECT_EQ(screen_font_option(113), "t'Arial'h113b");
  const std::pair<float, int> rotations[] = {{0.0f, 1}, {90.0f, 901}, {-90.0f, -899}, {45.0f, 450}, {180.0f, 1801}};
  for (const auto& [angle, tenths] : rotations) EXPECT_EQ(screen_text_rotation(angle), tenths) << angle;

  PlotProgram t;
  t.open_screen();
  float w = 0, h = 0;
  // Two extents at the same size select the font only once. A size of 0.3 gives an 11-pixel font,
  // and the height returned is 11 × 1.05.
  PLOTS_TEXT_EXTENT(t.p, 0.3f, "ABC", 3, w, h);
  PLOTS_TEXT_EXTENT(t.p, 0.3f, "ABCD", 4, w, h);
  EXPECT_FLOAT_EQ(h, 11.0f * 1.05f);
  EXPECT_EQ(of_kind(t.screen_ops(), DrawKind::Font).size(), 1u);  // the same height selects no font
  // Only 2 characters are drawn, x 10.7 lands on pixel 10, and size 3.0 selects the 113-pixel
  // font.
  PLOTS_TEXT(t.p, 10.7f, 20.2f, 3.0f, "XYZ", 90.0f, 2);
  const auto texts = of_kind(t.screen_ops(), DrawKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "XY");
  EXPECT_EQ(texts[0].rotation, 901);
  EXPECT_EQ(texts[0].at.x, 10);
  EXPECT_EQ(of_kind(t.screen_ops(), DrawKind::Font).back().text, "t'Arial'h113b");
}

TEST(ScreenDriver, ClickKeysAndFocus) {
  PlotProgram t;
  t.open_screen();
  // Left button gives 1, right gives 3, and left with Shift gives 7. The returned y is the click's
  // y.
  const std::pair<int, int> keys[] = {{KEY_LBUTTON, 1}, {KEY_RBUTTON, 3}, {KEY_LBUTTON | KEY_SHIFT, 7}};
  for (const auto& [state, expected] : keys) {
    t.t.frame.queue_click(MouseEvent{GRAPHICS_WINDOW_UNIT, MOUSE_LBUTTONDOWN, state, 12, 34});
    float x = 0, y = 0;
    int key = 7;
    ASSERT_TRUE(PLOTS_WAIT_MOUSE(t.p, x, y, key));
    EXPECT_EQ(key, expected);
    EXPECT_EQ(y, 34.0f);
  }
  // Focus text 1 clears SCREEN_FOCUS, and a clear gives the frame's focus back to the graphics
  // window.
  PLOTS_FOCUS_TEXT(t.p, 1);
  EXPECT_FALSE(t.p.PLOT_SCREEN.SCREEN_FOCUS);
  PLOTS_CLEAR(t.p);
  EXPECT_EQ(t.t.frame.focused_unit(), GRAPHICS_WINDOW_UNIT);
}

// Diagram 1 maps user 0..100 onto 0..10 on the device, so 0.2 equals 2 user units. Text is drawn
// with its top at the baseline minus 1.05 × the 8-pixel height. Code −3 shifts "ABC" left by three
// 8-pixel cells (24). The NUL cuts the text to "AB", which code 0 shifts by one cell (8). The
// point at x = 101 draws nothing, leaving four texts.
TEST(ScreenDriver, SymblxAlignsOnTheBaselineAndClips) {
  PlotProgram t;
  t.open_screen();
  PLDIAG_SET_FRAME(t.p, 1, 0.0f, 10.0f, 0.0f, 10.0f);
  PLDIAG_SET_WINDOW(t.p, 1, 0.0f, 100.0f, 0.0f, 100.0f);
  PLDIAG(t.p, 1);
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  const float xd = d.SCALE_X * 50.0f + d.ORIGIN_X;
  const float yd = d.SCALE_Y * 50.0f + d.ORIGIN_Y;
  const float hh = 8.0f * 1.05f;  // 0.2 cm is 8 pixels
  SYMBLX(t.p, 50, 50, 0.2f, "ABCDEF", 0.0f, 3);
  SYMBLX(t.p, 50, 50, 0.2f, "ABCDEF", 0.0f, -3);
  SYMBLX(t.p, 50, 50, 0.2f, std::string("AB\0CD", 5), 0.0f, 0);
  SYMBLX(t.p, 50, 50, -2.0f, "ABC", 0.0f, 3);  // 2 user units = 0.2 cm in this diagram
  SYMBLX(t.p, 101, 50, 0.2f, "ABC", 0.0f, 3);  // outside the clip window
  const auto texts = of_kind(t.screen_ops(), DrawKind::Text);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "ABC");
  EXPECT_EQ(texts[0].at.x, static_cast<int>(xd));
  EXPECT_EQ(texts[0].at.y, static_cast<int>(yd - hh));
  EXPECT_EQ(texts[1].at.x, static_cast<int>(xd - 24.0f));  // the terminal frame's cells are 8 wide
  EXPECT_EQ(texts[2].text, "AB");
  EXPECT_EQ(texts[2].at.x, static_cast<int>(xd - 8.0f));
  EXPECT_EQ(texts[3].at.y, texts[0].at.y);
  EXPECT_FLOAT_EQ(GET_HSYM(t.p, 0.2f), 2.0f);
  EXPECT_FLOAT_EQ(GET_HSYM(t.p, -2.0f), 2.0f);
}

}  // namespace
}  // namespace tarvo

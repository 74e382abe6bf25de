// Device selection, plot pages, diagram transforms, windows, zoom, the inverse transform and
// graphic input.
#include <gtest/gtest.h>

#include "plot_fixture.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/pen_plot.h"

namespace tarvo {
namespace {

using testing::PlotProgram;

// GRAPH_STATUS is expected to give 0 before any device is open, 1 once the words in the loop have
// opened the screen, and 4 after the PostScript page; each of these words, lower-case "ps4p"
// included, turns screen drawing on and leaves PostScript off.
TEST(PlotDevice, DeviceWordsAndStatus) {
  PlotProgram t;
  int status = -1;
  GRAPH_STATUS(t.p, status);
  EXPECT_EQ(status, 0);
  for (const char* word : {"ps4p", "EPS ", "HKR "}) {
    GRAPH_OPEN(t.p, word);
    EXPECT_TRUE(t.p.PLOT_DEVICE.SCREEN_ON) << word;
    EXPECT_FALSE(t.p.PLOT_DEVICE.PS_ON) << word;
  }
  GRAPH_STATUS(t.p, status);
  EXPECT_EQ(status, 1);
  t.open_postscript();
  GRAPH_STATUS(t.p, status);
  EXPECT_EQ(status, 4);
}

TEST(PlotDevice, PostScriptPageSpansTheSheetAndCloseRestoresTheScreen) {
  PlotProgram t;
  t.open_screen();
  PLDIAG_SET_FRAME(t.p, 5, 1.0f, 4.0f, 1.0f, 3.0f);
  PLDIAG_SET_WINDOW(t.p, 5, 0.0f, 10.0f, -1.0f, 1.0f);
  PLDIAG(t.p, 5);
  // A copy of the whole device block is taken while the screen's diagram 5 is current, so the
  // values after closing can be compared for exact equality.
  const PlotDeviceBlock screen = t.p.PLOT_DEVICE;
  t.open_postscript();
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_FLOAT_EQ(d.PAGE_WIDTH, 21.0f);
  EXPECT_FLOAT_EQ(d.PAGE_HEIGHT, 29.7f);
  EXPECT_EQ(d.DEVICE_WIDTH, 595);
  EXPECT_EQ(d.DEVICE_HEIGHT, 842);
  // Opening the PostScript page drops to diagram 0 with EPS_POINTS_PER_CM points per cm from
  // origin 0, so a position in cm on the sheet maps straight to points.
  EXPECT_EQ(d.CURRENT_DIAGRAM, 0);
  EXPECT_FLOAT_EQ(d.SCALE_X, EPS_POINTS_PER_CM);
  EXPECT_FLOAT_EQ(d.SCALE_Y, EPS_POINTS_PER_CM);
  EXPECT_FLOAT_EQ(d.ORIGIN_X, 0.0f);
  // The clip window is the full sheet widened by 0.1 on each side, from -0.1 to 21 cm in points
  // plus 0.1.
  EXPECT_FLOAT_EQ(d.CLIP_XMIN, -0.1f);
  EXPECT_FLOAT_EQ(d.CLIP_XMAX, 21.0f * EPS_POINTS_PER_CM + 0.1f);
  // The screen's diagram 5 keeps its page rectangle in cm on paper.
  EXPECT_FLOAT_EQ(d.FRAME_XLEN[5], 4.0f);
  t.close_postscript();
  EXPECT_EQ(d.CURRENT_DIAGRAM, 5);
  EXPECT_EQ(d.SCALE_X, screen.SCALE_X);
  EXPECT_EQ(d.CLIP_YMIN, screen.CLIP_YMIN);
  EXPECT_FALSE(d.SCREEN_ON);  // four blanks leave drawing off
  EXPECT_FALSE(d.PS_ON);
}

TEST(PlotDevice, ScreenPageOpensOnceAndClosingSwitchesDrawingOff) {
  PlotProgram t;
  t.open_screen(800, 600);
  PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_EQ(d.DEVICE_WIDTH, 800);
  EXPECT_FLOAT_EQ(d.PAGE_WIDTH, 800.0f / SCREEN_UNITS_PER_CM);
  EXPECT_EQ(d.Y_DIRECTION, -1);
  EXPECT_FLOAT_EQ(d.FRAME_YLEN[256], d.PAGE_HEIGHT);
  PLOTSX(t.p, 5.0f, 5.0f);
  EXPECT_FLOAT_EQ(d.PAGE_WIDTH, 800.0f / SCREEN_UNITS_PER_CM);
  GRAPH_CLOSE(t.p, "HKR ");
  EXPECT_FALSE(d.SCREEN_ON);
  EXPECT_EQ(t.t.frame.focused_unit(), 6);
}

TEST(Diagrams, DegenerateAxisTakesTheOtherScaleAndPageClampsTheClipWindow) {
  PlotProgram t;
  t.open_postscript();
  // The frame starts at x 2 cm and is 10 cm wide, and starts at y 3 cm and is 5 cm high. The y
  // window 5..5 has no span, so it takes the x scale of 1 unit per cm: the 5 cm of height hold 5
  // units centred on 5, which gives 2.5..7.5.
  PLDIAG_SET_FRAME(t.p, 1, 2.0f, 10.0f, 3.0f, 5.0f);
  PLDIAG_SET_WINDOW(t.p, 1, 0.0f, 10.0f, 5.0f, 5.0f);
  PLDIAG(t.p, 1);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  PLDIAG_GET_WINDOW(t.p, 1, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(y0, 2.5f);
  EXPECT_FLOAT_EQ(y1, 7.5f);
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_FLOAT_EQ(d.SCALE_Y, d.SCALE_X);
  EXPECT_NEAR(d.SCALE_Y * 2.5f + d.ORIGIN_Y, 3.0f * EPS_POINTS_PER_CM, 1e-3);
  // A frame partly off the page: clipped at the page edge, not at the frame.
  PLDIAG_SET_FRAME(t.p, 2, 15.0f, 10.0f, -2.0f, 5.0f);
  PLDIAG_SET_WINDOW(t.p, 2, 0.0f, 1.0f, 0.0f, 1.0f);
  PLDIAG(t.p, 2);
  EXPECT_FLOAT_EQ(d.CLIP_XMAX, 21.0f * EPS_POINTS_PER_CM + 0.1f);
  EXPECT_FLOAT_EQ(d.CLIP_YMIN, -0.1f);
}

TEST(Diagrams, ScreenFlipsYAndClipMinimumIsTheTopEdge) {
  PlotProgram t;
  t.open_screen(800, 600);
  // The frame runs from x 1 to 11 cm and from y 2 to 7 cm. The screen counts y down from the page
  // top, so the frame's top at 7 cm is the smaller y, (PAGE_HEIGHT - 7) cm from the top. Hence the
  // clip minimum is that edge less 0.1, and window y 1 maps onto it.
  PLDIAG_SET_FRAME(t.p, 1, 1.0f, 10.0f, 2.0f, 5.0f);
  PLDIAG_SET_WINDOW(t.p, 1, 0.0f, 1.0f, 0.0f, 1.0f);
  PLDIAG(t.p, 1);
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_LT(d.SCALE_Y, 0.0f);
  EXPECT_NEAR(d.CLIP_YMIN, (d.PAGE_HEIGHT - 7.0f) * SCREEN_UNITS_PER_CM - 0.1f, 1e-3);
  EXPECT_NEAR(d.SCALE_Y * 1.0f + d.ORIGIN_Y, (d.PAGE_HEIGHT - 7.0f) * SCREEN_UNITS_PER_CM, 1e-3);
}

TEST(Diagrams, ZeroSpanWarnsAndLeavesTheTransform) {
  PlotProgram t;
  t.open_postscript();
  // With a frame height of 0 and an x window from 4 to 4, PLDIAG is expected to keep the page's
  // transform, leave diagram 3 inactive and print the warning searched for below.
  PLDIAG_SET_FRAME(t.p, 3, 2.0f, 10.0f, 3.0f, 0.0f);
  PLDIAG_INIT_WINDOW(t.p, 3, 4.0f, 4.0f, 0.0f, 1.0f);
  const float scale = t.p.PLOT_DEVICE.SCALE_X;
  PLDIAG(t.p, 3);
  EXPECT_EQ(t.p.PLOT_DEVICE.SCALE_X, scale);
  EXPECT_FALSE(t.p.PLOT_DEVICE.DIAGRAM_ACTIVE[3]);
  EXPECT_NE(t.t.output().find("YETI = 0 für Diagramm   3"), std::string::npos) << t.t.output();
}

TEST(Diagrams, WindowCallsAndSkip) {
  PlotProgram t;
  t.open_postscript();
  PLDIAG_SET_WINDOW(t.p, 4, 0.0f, 10.0f, 0.0f, 5.0f);
  PLDIAG_SET_WINDOW(t.p, 4, 0.0f, 0.0f, 1.0f, 2.0f);  // only y
  PLDIAG_SET_WINDOW(t.p, 4, 0.0f, 0.0f, 0.0f, 0.0f);  // nothing
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_EQ(d.WIN_XMAX[4], 10.0f);
  EXPECT_EQ(d.WIN_YMIN[4], 1.0f);
  EXPECT_EQ(d.WIN_YMAX[4], 2.0f);
  // After PLDIAG_SKIP_WINDOW the next window call changes nothing, as WIN_XMIN stays 0; the call
  // after it applies again and sets 7.
  PLDIAG_SKIP_WINDOW(t.p);
  PLDIAG_SET_WINDOW(t.p, 4, 7.0f, 8.0f, 7.0f, 8.0f);
  EXPECT_EQ(d.WIN_XMIN[4], 0.0f);
  PLDIAG_SET_WINDOW(t.p, 4, 7.0f, 8.0f, 7.0f, 8.0f);
  EXPECT_EQ(d.WIN_XMIN[4], 7.0f);
}

TEST(Diagrams, ZoomSetsAndToggle) {
  PlotProgram t;
  t.open_postscript();
  PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_EQ(SET_ZOOM(t.p, 6, 0), 0);  // no window yet: nothing to toggle
  EXPECT_EQ(d.WINSET_XMAX[6][1], 0.0f);
  PLDIAG_SET_WINDOW(t.p, 6, 0.0f, 10.0f, 0.0f, 10.0f);
  EXPECT_EQ(SET_ZOOM(t.p, 6, 7), 1);  // fills the empty zoom set, changes nothing else
  EXPECT_EQ(d.WINSET_XMAX[6][1], 10.0f);
  // The rectangle's x corners come reversed (6 then 2) and end up sorted as 2..6.
  PLDIAG_ZOOM(t.p, 6, 6.0f, 2.0f, 3.0f, 3.0f, 1);  // zero height: x only
  EXPECT_EQ(d.WIN_XMIN[6], 2.0f);
  EXPECT_EQ(d.WIN_XMAX[6], 6.0f);
  EXPECT_EQ(d.WIN_YMAX[6], 10.0f);
  // SET_ZOOM with 0 toggles: the first call returns 1 and puts back zoom set 1 (x up to 10), the
  // next returns 2 and brings the zoomed 2..6 back.
  EXPECT_EQ(SET_ZOOM(t.p, 6, 0), 1);
  EXPECT_EQ(d.WIN_XMAX[6], 10.0f);
  EXPECT_EQ(SET_ZOOM(t.p, 6, 0), 2);
  EXPECT_EQ(d.WIN_XMAX[6], 6.0f);
  // Zooming out maps the current window 2..6 onto the rectangle 3..5. Half the width fills the
  // rectangle, so the window doubles to width 8; the rectangle starts a quarter of the way in, so
  // xmin is 2 - 8/4 = 0.
  PLDIAG_ZOOM(t.p, 6, 3.0f, 5.0f, 4.0f, 6.0f, -1);  // out: the window shrinks into the rectangle
  EXPECT_FLOAT_EQ(d.WIN_XMIN[6], 0.0f);
  EXPECT_FLOAT_EQ(d.WIN_XMAX[6], 8.0f);
  // The shift keeps the width 8 and centres x on 1, giving -3..5; y is centred on 2 using half the
  // span held in zoom set 1.
  PLDIAG_ZOOM(t.p, 6, 1.0f, 2.0f, 0.0f, 0.0f, 2);  // shift to centre (1, 2)
  EXPECT_FLOAT_EQ(d.WIN_XMIN[6], -3.0f);
  EXPECT_FLOAT_EQ(d.WIN_YMAX[6], 2.0f + (d.WINSET_YMAX[6][1] - d.WINSET_YMIN[6][1]) / 2.0f);
}

TEST(Diagrams, PixelToWorldInvertsPlotxWithAPenOrigin) {
  for (bool screen : {true, false}) {
    PlotProgram t;
    if (screen) t.open_screen(); else t.open_postscript();
    PLDIAG_SET_FRAME(t.p, 7, 2.0f, 8.0f, 3.0f, 4.0f);
    PLDIAG_SET_WINDOW(t.p, 7, -5.0f, 5.0f, 10.0f, 30.0f);
    PLDIAG(t.p, 7);
    PLOTX(t.p, 1.0f, 12.0f, -3);  // the pen origin moves to (1, 12)
    const PlotDeviceState& d = t.p.PLOT_DEVICE;
    // The pixel of world point (2, 4) is built from the forward transform, including the
    // pen-origin offset. Converting it back must return 2 and 4, and the y step sy is negative
    // only on the screen.
    const float px = d.SCALE_X * 2.0f + d.ORIGIN_X + d.OFFSET_X;
    const float py = d.SCALE_Y * 4.0f + d.ORIGIN_Y + d.OFFSET_Y;
    float xw = 0, yw = 0, sx = 0, sy = 0;
    PLDIAG_PIXEL_TO_WORLD(t.p, 7, px, py, xw, yw, sx, sy);
    EXPECT_NEAR(xw, 2.0f, 1e-4) << screen;
    EXPECT_NEAR(yw, 4.0f, 1e-4) << screen;
    EXPECT_EQ(sy < 0.0f, screen);
    // Leaving the diagram and coming back restores the shift from its slot.
    PLDIAG(t.p, 0);
    PLDIAG(t.p, 7);
    PLDIAG_PIXEL_TO_WORLD(t.p, 7, px, py, xw, yw, sx, sy);
    EXPECT_NEAR(xw, 2.0f, 1e-4) << screen;
  }
}

TEST(GraphicInput, CursoryFindsTheLowestActiveDiagram) {
  PlotProgram t;
  t.open_screen(800, 600);
  for (int n : {2, 9}) {
    PLDIAG_SET_FRAME(t.p, n, 1.0f, 10.0f, 1.0f, 10.0f);
    PLDIAG_SET_WINDOW(t.p, n, 0.0f, 100.0f, 0.0f, 10.0f * n);
    PLDIAG(t.p, n);
  }
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  // The point lies 3 cm right and 3 cm up. For diagram 2 that is (3 - 1)/10 of each window: x is
  // 20 of 100 and y is 4 of 20.
  const float px = 3.0f * SCREEN_UNITS_PER_CM;
  const float py = (d.PAGE_HEIGHT - 3.0f) * SCREEN_UNITS_PER_CM;
  int idiag = -1;
  float x = px, y = py, xs = 0, ys = 0;
  // CURSORY picks diagram 2 rather than 9 and rewrites x and y in place with world coordinates. xs
  // is expected to be 3 divided by the screen units per x world unit (10 cm over 100 units).
  CURSORY(t.p, idiag, x, y, xs, ys, 1);
  EXPECT_EQ(idiag, 2);
  EXPECT_NEAR(x, 20.0f, 1e-3);
  EXPECT_NEAR(y, 4.0f, 1e-3);
  EXPECT_NEAR(xs, 3.0f / (SCREEN_UNITS_PER_CM * 10.0f / 100.0f), 1e-4);
  EXPECT_GT(ys, 0.0f);
  x = 1.0f, y = 1.0f;  // outside every diagram
  CURSORY(t.p, idiag, x, y, xs, ys, 1);
  EXPECT_EQ(idiag, 0);
  EXPECT_EQ(x, 1.0f);
  x = px, y = py;
  CURSORY(t.p, idiag, x, y, xs, ys, 42);
  EXPECT_EQ(idiag, 0);
  EXPECT_EQ(x, px);
}

TEST(Attributes, DefaultFillModeAndAttributeOrder) {
  PlotProgram t;
  t.open_postscript();
  t.unit_transform();
  PLOTX(t.p, 10, 10, 3);
  PLOTX(t.p, 20, 10, 2);
  FILLAREAX(t.p, -2);
  FILLAREAX(t.p, 0);  // fills
  PLOTX(t.p, 10, 10, 3);
  PLOTX(t.p, 20, 20, 2);
  FILLAREAX(t.p, 4);  // nothing
  const int attributes[] = {8, 3, -1, -1, 2, 2, 10, 3, 0};  // paint with the old default (2), then 3
  SETGRATTX(t.p, attributes);
  PLOTX(t.p, 30, 30, 2);
  FILLAREAX(t.p, 0);
  // The final fill in mode 3 writes the fill in colour 3 inside gs/gr and then strokes the outline
  // in colour 2.
  EXPECT_EQ(t.p.PLOT_DEVICE.default_fill_mode, 3);
  EXPECT_EQ(PlotProgram::drawing_lines(t.close_postscript()),
            (std::vector<std::string>{"10 10 m", "20 10 l", "c14 f", "10 10 m", "20 20 l", "f", "30 30 m",
                                      "30 30 l", "[18 3] 0 setdash", "10 slw", "gs c3 f gr", "c2 s"}));
}

}  // namespace
}  // namespace tarvo

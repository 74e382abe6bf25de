// Text and number helpers, axis rounding and number formats, picture layouts, framed diagrams
// with their ticks, sub-diagram cells, and a framed picture rendered by Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ghostscript.h"
#include "plot_fixture.h"
#include "plotlib/axis_numbers.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_text.h"

namespace tarvo {
namespace {

using testing::PlotProgram;
using testing::ghostscript;

TEST(PlotText, NumbersTextsAndZoomOrder) {
  const std::pair<int, const char*> numkonv[] = {{2, "1234.57"}, {0, "1235."}, {-1, "1235"}, {-5, "1235"}, {12, "1234.567749023"}};
  for (const auto& [decimals, text] : numkonv) EXPECT_EQ(NUMKONV(1234.5678f, decimals), text) << decimals;
  const std::pair<const char*, const char*> squeezed[] = {
      {"      1.2500", "1.25"}, {"    100.000", "100"}, {"     0.000", "0"}, {"  5", " 5"}, {"       -0.50", "-0.5"}};
  for (const auto& [in, out] : squeezed) EXPECT_EQ(quetsch(in), out) << in;
  int first = 0, last = 0;
  EPS_QUETSCH("  5", first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(TEXT_BEREINIGUNG("a\\b", 3), "a/b");
  EXPECT_EQ(TEXT_BEREINIGUNG("f(x", 4), "f\\(x ");
  EXPECT_EQ(TEXT_BEREINIGUNG("x) erasepage (y", 15), "x\\) erasepage \\(y");
  EXPECT_EQ(TEXT_BEREINIGUNG(std::string("a\nb\x7f", 4), 4), "a\\012b\\177");
  ZoomRectangle r{5, 2, 1, 3};
  TAUSCH(r);
  EXPECT_EQ(r.xlo, 2);
  EXPECT_EQ(r.xhi, 5);
  EXPECT_EQ(r.ylo, 1);
}

TEST(AxisNumbers, MamiraRoundsOutward) {
  struct Case {
    float a, b, ra, rb;
  };
  const Case cases[] = {{0.13f, 9.87f, 0, 10},  {-3.7f, 42, -10, 50},     {0, 25, 0, 30},
                        {2.9999f, 7.5f, 3, 8},  {0, 1.00005f, 0, 1},      {-0.05f, 0.05f, -0.1f, 0.1f},
                        {0.001f, 0.0095f, 0.001f, 0.01f}, {-20, -2, -20, 0}, {1234, 1240, 1234, 1240},
                        {3, 97, 0, 100},        {0, 100, 0, 99.99999f},   {5, 5, 5, 5},
                        {0, 0, 0, 0}};
  for (const Case& c : cases) {
    float a = c.a, b = c.b;
    MAMIRA(a, b, 0.0f);
    EXPECT_FLOAT_EQ(a, c.ra) << c.a << " " << c.b;
    EXPECT_FLOAT_EQ(b, c.rb) << c.a << " " << c.b;
  }
}

TEST(AxisNumbers, IlogRformRkonv) {
  const std::pair<float, int> logs[] = {{0, 0},  {1, 0},     {999, 2},    {1000, 3},  {9.99999f, 1},
                                        {0.5f, -1}, {0.1f, -1}, {0.01f, -2}, {-250, 2}, {0.999995f, -1},
                                        // the range of an axis that overflowed single precision
                                        {3.0e38f, 38}, {std::numeric_limits<float>::infinity(), 38},
                                        {-std::numeric_limits<float>::infinity(), 38},
                                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [x, e] : logs) EXPECT_EQ(ILOG(x), e) << x;
  struct Case {
    float a, b;
    int n, ifa, ifb;
    const char *ta, *tb;
  };
  const Case cases[] = {
      {0, 10, 0, 20, 30, "0.", "10."},
      {-0.5f, 0.5f, 2, 52, 42, "-0.50", "0.50"},
      {0.2f, 0.8f, 2, 53, 53, "0.200", "0.800"},
      {15, 85, 2, 41, 41, "15.0", "85.0"},
      {-40, 40, 0, 40, 30, "-40.", "40."},
      {0, 800, 2, 20, 40, "0.", "800."},
      {0.00001f, 0.00005f, 2, -82, -82, "0.10E-04", "0.50E-04"},
      {-0.000002f, 0.000003f, 2, -92, -82, "-0.20E-05", "0.30E-05"},
      {0.0001f, 0.0002f, 6, 130, 130, "0.0001000000", "0.0002000000"},
      {0, 10, 9, 20, 85, "0.", "10.00000"},  // 9 extra digits act as 6
  };
  for (const Case& c : cases) {
    int ifa = 0, ifb = 0;
    RFORM(c.a, c.b, ifa, ifb, c.n);
    EXPECT_EQ(ifa, c.ifa) << c.a;
    EXPECT_EQ(ifb, c.ifb) << c.b;
    EXPECT_EQ(std::string(used_part(RKONV(c.a, ifa))), c.ta) << c.a;
    EXPECT_EQ(std::string(used_part(RKONV(c.b, ifb))), c.tb) << c.b;
    EXPECT_EQ(RKONV(c.a, ifa).size(), 32u);
  }
  EXPECT_EQ(RKONV(0.0f, 20), "0." + std::string(30, ' '));
}

TEST(Layouts, GridOfFourOnBothDevicesAndTheSpecialKinds) {
  for (bool ps : {false, true}) {
    PlotProgram t;
    if (ps) {
      EPS_SET_FILE_NAME(t.p, t.t.dir.file("grid.eps"));
      HPBOX(t.p, "PS4Q", 22, " ");
    } else {
      t.open_screen(1000, 700);
      HPBOX(t.p, "HKR ", 22, " ");
    }
    const HpboxState& h = t.p.HPBOX_STATE;
    EXPECT_EQ(h.DEVICE_STATUS, ps ? 4 : 1);
    EXPECT_FLOAT_EQ(h.BOX_XLEN[1], h.BOX_XLEN[4]);
    EXPECT_FLOAT_EQ(h.BOX_Y0[1], h.BOX_Y0[2]);  // 1 and 2 in the lower row
    EXPECT_GT(h.BOX_X0[2], h.BOX_X0[1]);       // 2 right of 1
    // 3 and 4 one row step away: above on the screen; PostScript keeps the initial record, whose
    // row step is −213 points.
    if (ps)
      EXPECT_NEAR(h.BOX_Y0[3] - h.BOX_Y0[1], -213.0f / EPS_POINTS_PER_CM, 1e-4);
    else
      EXPECT_GT(h.BOX_Y0[3], h.BOX_Y0[1]);
    EXPECT_FLOAT_EQ(h.BOX_X0[3], h.BOX_X0[1]);
    HPBOX(t.p, "    ", 0, " ");
  }
  PlotProgram t;
  t.open_screen(1000, 700);
  HPBOX(t.p, "HKR ", 99, " ");  // 81 boxes: cut to the 32 of the box table
  EXPECT_GT(t.p.HPBOX_STATE.BOX_XLEN[32], 0.0f);
  HPBOX(t.p, "HKR ", 102, " ");  // the envelope window
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  const float f = SCREEN_UNITS_PER_CM;
  EXPECT_FLOAT_EQ(d.FRAME_X0[3], 13 / f);
  EXPECT_FLOAT_EQ(d.FRAME_XLEN[3], (1000 - 13 - 3 - 26 - 3) / f);
  EXPECT_FLOAT_EQ(d.FRAME_XLEN[7], 26 / f);
  EXPECT_EQ(t.p.HPBOX_STATE.LAYOUT_PIX[4], 700 - 18 - 15 - 3 - 30 - 3 - 25 - 15);
  EXPECT_TRUE(d.FRAME_SWITCH);
  HPBOX(t.p, "HKR ", 101, " ");  // four squares; (1000 − 3) div 4 ≤ 700 − 58: sliders above them
  EXPECT_FALSE(d.FRAME_SWITCH);
  EXPECT_FLOAT_EQ(d.FRAME_X0[11], d.FRAME_X0[3]);
  EXPECT_GT(d.FRAME_Y0[11], d.FRAME_Y0[3] + d.FRAME_YLEN[3]);
  t.open_screen(1400, 300);
  HPBOX(t.p, "HKS ", 101, " ");  // wide and low: sliders right of the squares
  EXPECT_FLOAT_EQ(d.FRAME_X0[11], d.FRAME_X0[3] + d.FRAME_XLEN[3]);
}

// The drawing lines after the axis comment of a one-diagram PostScript picture with y 0..8 and
// x 0..1 on the 765 × 368-point frame of kind −1.
std::vector<std::string> axis_lines(PlotProgram& t, int yflag) {
  EPS_SET_FILE_NAME(t.p, t.t.dir.file("axes.eps"));
  HPBOX(t.p, "PS4Q", -1, " ");
  HPBOX_DIAGRAM(t.p, 3, 0.0f, 1.0f, 0, "x", 1, 10, 0.0f, 8.0f, 0, "y", 1, yflag);
  HPBOX(t.p, "    ", 0, " ");
  std::vector<std::string> lines;
  bool on = false;
  for (const std::string& line : PlotProgram::drawing_lines(t.t.dir.read("axes.eps"))) {
    if (line.rfind("% ----- Malung", 0) == 0) on = true;
    if (on) lines.push_back(line);
  }
  return lines;
}

struct Tick {
  float x0, y0, x1, y1;
};

std::vector<Tick> ticks(const std::vector<std::string>& lines) {
  std::vector<Tick> out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    Tick t{};
    char m = 0, l = 0;
    if (std::sscanf(lines[i].c_str(), "%f %f %c", &t.x0, &t.y0, &m) == 3 && m == 'm' &&
        std::sscanf(lines[i + 1].c_str(), "%f %f %c", &t.x1, &t.y1, &l) == 3 && l == 'l')
      out.push_back(t);
  }
  return out;
}

TEST(Axes, TicksEveryHalfWithMajorsAtIntegers) {
  PlotProgram t;
  const std::vector<Tick> all = ticks(axis_lines(t, 10));
  const float left = 37.0f / EPS_POINTS_PER_CM * EPS_POINTS_PER_CM;
  std::vector<Tick> on_left;  // ticks at y values drawn from the left edge inward
  for (const Tick& k : all)
    if (std::fabs(k.x0 - left) < 0.02f && k.y0 == k.y1 && k.x1 > k.x0 && k.x1 - k.x0 < 10.0f) on_left.push_back(k);
  ASSERT_EQ(on_left.size(), 16u);  // 0.5 .. 8 from the first run
  const float step = 368.0f / 16.0f;
  for (std::size_t j = 0; j < on_left.size(); ++j) {
    EXPECT_NEAR(on_left[j].y0 - 128.0f, step * static_cast<float>(j + 1), 0.02f) << j;
    EXPECT_NEAR(on_left[j].x1 - on_left[j].x0, j % 2 == 1 ? 6.0f : 3.0f, 0.02f) << j;
  }
  // The x ticks: 50 steps of 0.02 on the 765-point width.
  int along_bottom = 0;
  for (const Tick& k : all)
    if (std::fabs(k.y0 - 128.0f) < 0.02f && k.x0 == k.x1 && k.y1 > k.y0 && k.y1 - k.y0 < 10.0f) ++along_bottom;
  EXPECT_EQ(along_bottom, 50);
  // Grid lines (tens digit 2): the major y ticks run across the whole frame.
  PlotProgram grid;
  int across = 0;
  for (const Tick& k : ticks(axis_lines(grid, 20)))
    if (k.y0 == k.y1 && std::fabs(std::fabs(k.x1 - k.x0) - 765.0f) < 0.05f) ++across;
  EXPECT_EQ(across, 18);  // 8 integers from each edge, and the bottom and top edges
}

// A y range near the largest float, whose span is no float: the diagram is drawn without ticks (the
// y span's decades cannot be counted, nor the length of an x tick across it), and the drawing ends.
TEST(Axes, ARangeWhoseSpanIsNoFloatGetsNoTicks) {
  PlotProgram t;
  EPS_SET_FILE_NAME(t.p, t.t.dir.file("huge.eps"));
  HPBOX(t.p, "PS4Q", -1, " ");
  HPBOX_DIAGRAM(t.p, 3, 0.0f, 1.0f, 0, "x", 1, 10, -3.4e38f, 3.4e38f, 0, "y", 1, 10);
  HPBOX(t.p, "    ", 0, " ");
  std::vector<std::string> lines;
  bool on = false;
  for (const std::string& line : PlotProgram::drawing_lines(t.t.dir.read("huge.eps"))) {
    if (line.rfind("% ----- Malung", 0) == 0) on = true;
    if (on) lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty());
  for (const Tick& k : ticks(lines)) {
    EXPECT_TRUE(std::isfinite(k.x1) && std::isfinite(k.y1)) << k.x0 << " " << k.y0;
    EXPECT_FALSE(k.x0 == k.x1 && k.y0 != k.y1 && std::fabs(k.y1 - k.y0) < 10.0f) << "an x tick at " << k.x0;
    EXPECT_FALSE(k.y0 == k.y1 && k.x0 != k.x1 && std::fabs(k.x1 - k.x0) < 10.0f) << "a y tick at " << k.y0;
  }
}

TEST(Diagrams, CommentsCellsAndStoredFrames) {
  PlotProgram t;
  EPS_SET_FILE_NAME(t.p, t.t.dir.file("cells.eps"));
  HPBOX(t.p, "PS4P", 10, " ");
  float psx = 0, psw = 0, psy = 0, psh = 0, pscw = 0, psch = 0, psrx = 7, psry = 0;
  HPBOX_GET_FRAME(t.p, 1, psx, psw, psy, psh, pscw, psch, psrx, psry);
  EXPECT_FLOAT_EQ(psry, 13.0f / EPS_POINTS_PER_CM);
  EXPECT_EQ(psrx, 7.0f);
  HPBOX_SET_FRAME(t.p, 5, 2.0f, 10.0f, 3.0f, 8.0f, 0.2f, 0.3f, 0.0f, 0.8f);
  HPBOX_GRID(t.p, 5, {4, 2, 2, 0});
  HPBOX_DIAGRAM(t.p, 5, 0, 1, 0, "x", 1, 0, 0, 1, 0, "y", 1, 0);
  const PlotDeviceState& d = t.p.PLOT_DEVICE;
  EXPECT_NEAR(d.FRAME_X0[5], 2.0f + 5.1f, 1e-5);  // the last cell: lower right
  EXPECT_NEAR(d.FRAME_XLEN[5], 4.9f, 1e-5);
  EXPECT_NEAR(d.FRAME_Y0[5], 3.0f, 1e-5);
  HPBOX_SUBDIAGRAM(t.p, 5, 1);  // upper left
  EXPECT_NEAR(d.FRAME_X0[5], 2.0f, 1e-5);
  EXPECT_NEAR(d.FRAME_Y0[5], 3.0f + 4.1f, 1e-5);
  HPBOX_SUBDIAGRAM(t.p, 12, 1);
  HPBOX_SUBDIAGRAM(t.p, 100, 1);
  HPBOX_GRID(t.p, 300, {1, 1, 1, 0});  // outside 0..256: ignored
  HPBOX(t.p, "    ", 0, " ");
  const std::string file = t.t.dir.read("cells.eps");
  EXPECT_NE(file.find("% ----- Start Diagramm 5 ----------------------------------\n"), std::string::npos);
  EXPECT_NE(file.find("% ----- Fortsetzung Diagramm12 ---------------------------\n"), std::string::npos);
  EXPECT_NE(file.find("% ----- Fortsetzung Diagramm** ---------------------------\n"), std::string::npos);
  // The screen keeps the box (a report page with a screen code draws its cells there) but its own
  // text sizes.
  PlotProgram s;
  s.open_screen();
  HPBOX(s.p, "HKR ", 10, " ");
  const float screen_pscw = s.p.HPBOX_STATE.PSCW;
  HPBOX_SET_FRAME(s.p, 5, 2.0f, 10.0f, 3.0f, 8.0f, 0.2f, 0.3f, 0.0f, 0.8f);
  EXPECT_EQ(s.p.HPBOX_STATE.BOX_XLEN[5], 10.0f);
  EXPECT_EQ(s.p.HPBOX_STATE.PSCW, screen_pscw);
}

TEST(Diagrams, TwoFramedDiagramsRenderWithTheirTexts) {
  PlotProgram t;
  Program& p = t.p;
  EPS_SET_FILE_NAME(p, t.t.dir.file("two.eps"));
  HPBOX(p, "PS4Q", 0, " ");
  HPBOX_DIAGRAM(p, 1, 0, 120, 0, " Wegl\xe4nge [mm]  ", 16, 11, -2, 2, 0, "x) erasepage (y", 15, 11);
  PLOTX(p, 10, -1, 3);
  PLOTX(p, 60, 1.5f, 2);
  PLOTX(p, 110, -1, 2);
  PLOTX(p, 10, -1, 2);
  COLOURX(p, 5);
  FILLAREAX(p, 3);
  HPBOX_DIAGRAM(p, 2, 0, 10, 0, "s [m]", 5, 10, 0, 50, 0, "beta [m]", 8, 20);
  const int dashed[] = {6, -1, -1, -1, 2, 2, 8};
  SETGRATTX(p, dashed);
  PLOTX(p, 0, 5, 3);
  PLOTX(p, 10, 45, 2);
  FILLAREAX(p, 1);
  HPBOX(p, "    ", 0, " ");
  const std::string eps = t.t.dir.file("two.eps");
  const auto png = ghostscript(eps, "png16m", t.t.dir.file("two.png"));
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.errors, "");
  const auto txt = ghostscript(eps, "txtwrite", t.t.dir.file("two.txt"));
  const std::string text = testing::slurp(t.t.dir.file("two.txt"));
  EXPECT_NE(text.find("Wegl\xc3\xa4nge"), std::string::npos) << text;
  EXPECT_NE(text.find("x) erasepage (y"), std::string::npos) << text;
  const auto ppm = ghostscript(eps, "ppmraw", t.t.dir.file("two.ppm"));
  ASSERT_EQ(ppm.status, 0);
  EXPECT_GT(ppm.dark_pixels(), 2000);
  const std::string file = t.t.dir.read("two.eps");
  EXPECT_NE(file.find("[18 3] 0 setdash"), std::string::npos);
  EXPECT_NE(file.find(" syc"), std::string::npos);
}

}  // namespace
}  // namespace tarvo

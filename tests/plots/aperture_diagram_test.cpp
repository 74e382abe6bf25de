// The beam-line aperture diagram and the envelope plot: the element blocks and outlines, the
// misalignment correction, the frame and header of the diagram and the curves over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "optics/beam_transport.h"
#include "model/apertures.h"
#include "optics/optics_line.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "ring/cloud_generator.h"
#include "listing/listing_fixture.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

using testing::records;
using testing::strokes;

struct Diagram : testing::OpticsLine {
  Diagram() {
    testing::open_screen(p);
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 25.0f};
  }
  // A named attribute set with inner apertures for the drifts.
  int aperture_set(float up, float down) {
    AttributeSets& a = p.ATTRIBUTE_SETS;
    a.count = 1;
    a.set(1)[A_xil0] = a.set(1)[A_xil1] = up;
    a.set(1)[A_yiu0] = a.set(1)[A_yiu1] = down;
    a.set(1)[A_xir0] = a.set(1)[A_xir1] = a.set(1)[A_yio0] = a.set(1)[A_yio1] = -1.0f;
    return 1;
  }
  std::vector<testing::Stroke> drawn() { return strokes(p); }
};

TEST_F(Diagram, EbbzNamesEveryPlotKind) {
  struct Case {
    int k, selection;
    const char* text;
  };
  const Case cases[] = {{1, 0, "y[mm]     x[mm]"}, {5, 0, "beta-y[m]     beta-x[m]"}, {6, 0, "my-y[Grad]     my-x[Grad]"},
                        {8, 2, "r(1,2)"}, {8, 1, "2 * R11 * R12**2 * R16"}, {8, 7, "+++ narmat undefiniert +++"},
                        {9, 0, "+++ lollo undefiniert +++"}};
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(EBBZ(c.k, c.selection, text), static_cast<int>(std::string(c.text).size())) << c.k;
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(Diagram, KlotzplotKeepsThePartOfTheBlockInsideItsBand) {
  LOESCH(p, 0);
  p.APERTURE_WALK.DRAW_ATTR = 13;
  const float W = 100.0f;
  KLOTZPLOT(p, 0, W, 10, 50, 60, 20, 0, 30);
  const auto s = drawn();
  ASSERT_EQ(s.size(), 5u);
  const float expected[5][2] = {{0, 10}, {W / 2, 30}, {W / 4, 30}, {0, 20}, {0, 10}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(s[static_cast<std::size_t>(k)].x, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(s[static_cast<std::size_t>(k)].y, expected[k][1]) << k;
    EXPECT_EQ(s[static_cast<std::size_t>(k)].attr, 13);
  }
  EXPECT_EQ(records(p).back().op, 150);
  EXPECT_EQ(records(p).back().w[0], 3);
  // Wholly outside the band: nothing is recorded.
  LOESCH(p, 0);
  KLOTZPLOT(p, 0, W, 40, 50, 60, 70, 0, 30);
  EXPECT_TRUE(records(p).empty());
}

TEST_F(Diagram, YjkorrCorrectsTheNextElementsAndClamps) {
  EXPECT_EQ(YJKORR(p, 0, 3.33e33f, 1), 3.33e33f);
  YJKORR_LIMITS(p);
  EXPECT_EQ(YJKORR(p, 0, 3.33e33f, 1), 1.0e10f);
  // Subtype −3: the step before each element leaves two corrected elements.
  YJKORR_SET(p, 0.01, 2.0, 100.0f, -3, 1);
  int corrected = 0;
  for (int k = 0; k < 4; ++k) {
    YJKORR_STEP(p);
    if (YJKORR(p, 200.0f, 10.0f, 1) != 10.0f) {
      EXPECT_FLOAT_EQ(YJKORR(p, 200.0f, 10.0f, 1), 10.0f - 2.0f - 1.0f);
      EXPECT_EQ(YJKORR(p, 200.0f, 10.0f, 2), 10.0f);  // the other plane stays
      ++corrected;
    }
  }
  EXPECT_EQ(corrected, 2);
  YJKORR_SET(p, 0.01, 2.0, 100.0f, 0, 1);
  YJKORR_STEP(p);
  EXPECT_EQ(YJKORR(p, 200.0f, 10.0f, 1), 10.0f);
  // A correction still running when the next diagram starts does not reach into it.
  YJKORR_SET(p, 0.0, 2.0, 0.0f, -5, 1);
  YJKORR_LIMITS(p);
  YJKORR_STEP(p);
  EXPECT_EQ(YJKORR(p, 0.0f, 10.0f, 1), 10.0f);
}

TEST_F(Diagram, DriftsBecomeBlocksAndMagnetsOutlines) {
  const int d = drift(1000.0);
  const int q1 = quad(0.001, 200.0);
  const int q2 = quad(0.001, 300.0);
  table.param(q1, 6) = table.param(q2, 6) = 20.0;
  table.param(q1, 7) = table.param(q2, 7) = 15.0;
  VARUS(p);
  p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(d)] = aperture_set(40.0f, 30.0f);
  PLAPER(p, 1, 0, 3, 1, 2, 0, 1, "title");
  const auto s = drawn();
  // The drift: a block above 40 and one below −30, attribute 13; the quadrupoles: one outline of
  // 500 mm in attribute 2 from the axis up to 20 and down to −15.
  int blocks = 0;
  bool quad_outline = false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k].attr == 13 && s[k].pen == 3 && s[k].x == 0.0f) ++blocks;
    if (s[k].attr == 2 && s[k].pen == 2 && s[k].x == 1500.0f && s[k].y == 20.0f) quad_outline = true;
  }
  EXPECT_EQ(blocks, 2);
  EXPECT_TRUE(quad_outline);
  bool below = false;
  for (const auto& k : s)
    if (k.attr == 13 && k.y == -30.0f) below = true;
  EXPECT_TRUE(below);
  // The beam axis closes the picture at the right edge.
  bool axis = false;
  for (const auto& k : s)
    if (k.attr == 0 && k.pen == 2 && k.y == 0.0f && k.x == 1500.0f) axis = true;
  EXPECT_TRUE(axis);
}

TEST_F(Diagram, HeaderChangeTestAndEmptyRange) {
  for (int k = 0; k < 60; ++k) drift(10.0);
  c.DIAGRAM_KIND = 3;
  PLAPER(p, 11, 50, 3, -2, 1, 0, 1, "title");
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.text.view().substr(0, 31), "penv,10.,49.,-2.,0.   (pmod,3.)");
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.count, 31);
  EXPECT_EQ(p.PLOT_SETTINGS.effective_first, 11);
  const int fill = p.DISPLAY_LIST.fill;
  // Unchanged kind and extents: nothing is drawn; the new range is not taken while the diagram is there.
  PLAPER(p, 2, 5, 3, 1, 1, 0, 1, "title");
  EXPECT_EQ(p.DISPLAY_LIST.fill, fill);
  EXPECT_EQ(p.PLOT_SETTINGS.effective_first, 11);
  // A changed extent draws a new picture.
  p.PLOT_SETTINGS.WINDOW_SCALES[3] = {60.0f, 25.0f};
  PLAPER(p, 2, 5, 3, 1, 1, 0, 1, "title");
  EXPECT_NE(p.DISPLAY_LIST.fill, fill);
  EXPECT_EQ(c.DIAGRAM_KIND, 3);
  // An empty range draws nothing and keeps the kind; so do a kind or diagram out of range.
  LOESCH(p, 0);
  PLAPER(p, 40, 30, 3, 1, 2, 5, 1, "title");
  EXPECT_EQ(c.DIAGRAM_KIND, 3);
  PLAPER(p, 1, 30, 3, 1, 2, 9, 1, "title");
  PLAPER(p, 1, 30, 300, 1, 2, 1, 1, "title");
  EXPECT_EQ(p.DISPLAY_LIST.fill, 0);
  EXPECT_EQ(c.DIAGRAM_KIND, 3);
}

TEST_F(Diagram, BetaKindFramesInItsUnitsAndDrawsElementsInMillimetres) {
  drift(1000.0);
  PlotSettings& ps = p.PLOT_SETTINGS;
  ps.WINDOW_SCALES[1] = {50.0f, 25.0f};
  ps.WINDOW_SCALES[5] = {40.0f, 20.0f};
  c.DIAGRAM_KIND = 5;
  PLAPER(p, 1, 0, 3, 1, 2, 0, 1, "title");
  const auto recs = records(p);
  bool frame = false;
  for (const auto& r : recs)
    if (r.op == 120 && r.w[0] == 3) {
      EXPECT_FLOAT_EQ(r.f(8), -10.0f);  // −25 × 20 / 50
      EXPECT_FLOAT_EQ(r.f(9), 40.0f);
      frame = true;
    }
  EXPECT_TRUE(frame);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  PLDIAG_GET_WINDOW(p, 3, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(y0, -10.0f);
  EXPECT_FLOAT_EQ(y1, 40.0f);
  EXPECT_EQ(c.DIAGRAM_KIND, 5);
}

struct Envelope : Diagram {
  // Half-widths drawn above (x) and below (−y) the axis, each point's s its value 3.
  void line(int drifts, double L) {
    for (int k = 0; k < drifts; ++k) add(2, L, 0.0, 1);  // one plot step of six points each
    start_beam(10, 10, 5, 5);
    VARUS(p);
  }
};

TEST_F(Envelope, KindOneDrawsTheHalfWidthsAndTheAxis) {
  line(3, 500.0);
  PLAPER(p, 1, 0, 3, 1, 2, 0, 1, "t");
  PLENV(p, 3, 1, 0, -1, 0);
  const auto s = drawn();
  // The last stroke of the upper curve at the end of the line is the x half-width there.
  ASSERT_FALSE(s.empty());
  MATRIX(p);
  const double hx = std::sqrt(p.TRANSFER_MATRICES.CURRENT_BEAM(1, 1));
  float top = 0, bottom = 0;
  for (const auto& k : s) {
    if (k.attr != 7 || std::fabs(k.x - 1500.0f) > 1e-3f) continue;
    top = std::max(top, k.y);
    bottom = std::min(bottom, k.y);
  }
  EXPECT_NEAR(top, hx, 1e-3 * hx);
  EXPECT_LT(bottom, 0.0f);
  EXPECT_EQ(c.REQUEST_MODE, 0);
}

TEST_F(Envelope, TheCurvesChangeAttributeAtTheEndElement) {
  line(40, 100.0);
  c.END_ELEMENT = 12;
  PLENV(p, 3, 1, 0, -1, 0);
  const auto s = drawn();
  float last7 = 0, first9 = 1e9f;
  for (const auto& k : s) {
    if (k.attr == 7 && k.pen == 2 && k.y != 0.0f) last7 = std::max(last7, k.x);
    if (k.attr == 9 && k.pen == 3) first9 = std::min(first9, k.x);
  }
  EXPECT_FLOAT_EQ(last7, 1100.0f);  // exit of element 12 (11 drifts after the start element)
  EXPECT_FLOAT_EQ(first9, 1100.0f);
  EXPECT_EQ(c.END_ELEMENT, 12);
  EXPECT_TRUE(c.RESULTS_STALE);
}

TEST_F(Envelope, ALongLineIsDrawnInPortionsToItsEnd) {
  // 8000 drifts of six plot steps each hold more points than the list: the run goes on in portions
  // and the last page of the list ends at the end of the line.
  line(8000, 10.0);
  PLENV(p, 3, 1, 0, -1, 0);
  float last_x = -1;
  for (const auto& k : drawn())
    if (k.attr == 7 && k.pen == 2 && k.y > 0) last_x = std::max(last_x, k.x);
  EXPECT_FLOAT_EQ(last_x, 80000.0f);
  EXPECT_GT(p.DISPLAY_LIST.page_count, 0);
  EXPECT_EQ(c.RUN_LIMIT, 1000000000);
}

TEST_F(Envelope, ACloudIsDrawnOneParticleAfterTheOther) {
  line(3, 500.0);
  PUNGEN_WO(p, 5, 4, 12, 2, 5.0);  // four particles spread in x and x'
  ASSERT_EQ(p.CLOUD_STORE.count, 4);
  c.CALCULATION_MODE = 2;
  const auto start = b.start_trajectory;
  const int segments = p.DISPLAY_LIST.segment_count;
  PLENV(p, 3, 1, 2, -1, 0);  // kind 2: the trajectories x over s
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, segments + 4) << "one segment per particle";
  // Over 1500 mm of drift each particle ends at x + 1500 x' of its own start.
  std::vector<double> drawn_ends, expected;
  for (const auto& k : drawn())
    if (k.attr == 7 && k.pen == 2 && std::fabs(k.x - 1500.0f) < 0.05f) drawn_ends.push_back(k.y);
  for (int r = 1; r <= 4; ++r) expected.push_back(p.CLOUD_STORE.at(1, r).x[0] + 1500.0 * p.CLOUD_STORE.at(1, r).x[1]);
  std::sort(drawn_ends.begin(), drawn_ends.end());
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(drawn_ends.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(drawn_ends[k], expected[k], 1e-3) << k;
  EXPECT_NE(expected.front(), expected.back());
  // The start ray and the calculation mode are as before.
  EXPECT_EQ(b.start_trajectory, start);
  EXPECT_EQ(c.CALCULATION_MODE, 2);
}

// A start ray with dp/p at or below −1 refuses the run. The buffer still holds what another user
// left there (a library read): its word where the point count stands is no count of this plot, so
// no curve is drawn, nothing past the list is read, and the next run draws again.
TEST_F(Envelope, ARefusedRunDrawsNoCurveWhateverTheBufferHeld) {
  line(3, 500.0);
  const auto curve_strokes = [this] {
    int n = 0;
    for (const auto& k : drawn()) n += k.attr == 7 ? 1 : 0;
    return n;
  };
  for (const int stale : {5, 1000000, -7, 2147483647}) {
    for (const int kind : {1, 8}) {
      LOESCH(p, 0);
      set_record_count(p, stale);
      b.start_trajectory[5] = -1.0;
      PLENV(p, 3, 1, kind, -1, 0);
      EXPECT_EQ(curve_strokes(), 0) << stale << " kind " << kind;
      EXPECT_EQ(record_count(p), 0) << stale;
    }
  }
  b.start_trajectory[5] = 0.0;
  LOESCH(p, 0);
  PLENV(p, 3, 1, 1, -1, 0);
  EXPECT_GT(curve_strokes(), 0);
}

// The envelope plot of both example lines, plot kinds 1 (half-widths) and 5 (beta and alpha
// functions): at every element exit the plotted values are those the envelope listing shows.
TEST(ExampleEnvelopes, PlottedValuesAtEveryElementExitAreTheListedOnes) {
  using testing::Example;
  for (const Example example : {Example::TwoDoublets, Example::TwoBends}) {
    for (const int kind : {1, 5}) {
      testing::ListingProgram l(example);
      Program& p = l.p;
      testing::open_screen(p);
      CalcControl& c = p.CALC_CONTROL;
      c.DIAGRAM_KIND = static_cast<std::int16_t>(kind);
      c.LISTING_FIRST = 1;
      c.LISTING_LAST = p.ELEMENT_TABLE.count;
      c.REQUEST_MODE = 2;
      MATRIX(p);
      c.REQUEST_MODE = 0;
      const std::vector<std::string> listed = l.shown_lines();
      LOESCH(p, 0);
      PLENV(p, 3, 1, kind, -1, 0);
      const std::vector<testing::Stroke> drawn = strokes(p);
      int rows = 0;
      for (const std::string& row : listed) {
        // (1X,I5,1X,A9,1X,F12.4,...F10.5): element, label, s, then the values.
        if (row.size() < 48 || row.find_first_not_of(" 0123456789", 1) < 6) continue;
        const float s = std::stof(row.substr(17, 12));
        const int values = kind == 1 ? 2 : 4;
        for (int v = 0; v < values; ++v) {
          // The second value (y half-width, vertical beta) is drawn below the axis.
          const double listed_value = (v == 1 ? -1.0 : 1.0) * std::stod(row.substr(29 + 10 * static_cast<std::size_t>(v), 10));
          bool found = false;
          for (const testing::Stroke& k : drawn)
            found = found || (std::fabs(k.x - s) < 1e-3f && std::fabs(k.y - listed_value) < 2e-5);
          EXPECT_TRUE(found) << "kind " << kind << ": " << row << " value " << v + 1;
        }
        ++rows;
      }
      EXPECT_GE(rows, example == Example::TwoDoublets ? 9 : 26) << "kind " << kind;
    }
  }
}

}  // namespace
}  // namespace tarvo

// The phase-space window: the window setting, the frame with its change detection and command
// text, the ellipse strokes, the cloud histogram and density picture, the point sets with their
// threshold cut, the coefficient squares and their clicks, and the acceptance pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "optics/optics_line.h"
#include "plotlib/diagram_table.h"
#include "plots/acceptance_plots.h"
#include "plots/coefficient_squares.h"
#include "plots/display_list.h"
#include "plots/particle_cloud_plot.h"
#include "model/phase_display.h"
#include "plots/phase_frame.h"
#include "plots/phase_space_plot.h"
#include "plots/rf_bucket.h"
#include "plots/phase_strokes.h"
#include "plots/point_sets_plot.h"
#include "recorded_list.h"
#include "ring/particle_set_area.h"

namespace tarvo {
namespace {

using testing::Rec;
using testing::records;
using testing::strokes;

// `length` characters from word `word` of the record on, blanks beyond the record's end.
std::string text_at(const Rec& r, int word, int length) {
  std::string s(static_cast<std::size_t>(length), ' ');
  const std::size_t w = static_cast<std::size_t>(word);
  const std::size_t room = r.w.size() > w ? (r.w.size() - w) * sizeof(std::int32_t) : 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), room);
  if (n > 0) std::memcpy(s.data(), r.w.data() + w, n);
  return s;
}

struct Frame {
  int n;
  std::string x_label, y_label;
  float xmin, xmax, ymin, ymax;
};

struct PhaseWindow : testing::OpticsLine {
  PhaseWindow() {
    testing::open_screen(p);
    RPMOD(p, 0);
    for (int c = 1; c <= 6; ++c) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(c)] = c % 2 == 1 ? 20.0f : 0.01f;
    p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "-2D-";
    LOESCH(p, 0);
  }
  std::vector<Frame> frames() const {
    std::vector<Frame> out;
    for (const Rec& r : records(p))
      if (r.op == 120)
        out.push_back({r.w[0], text_at(r, 11, r.w[1]), text_at(r, 11 + (r.w[1] + 3) / 4, r.w[2]), r.f(4), r.f(5), r.f(8), r.f(9)});
    return out;
  }
  std::vector<std::string> comments() const {
    std::vector<std::string> out;
    for (const Rec& r : records(p))
      if (r.op == 160) out.push_back(text_at(r, 1, r.w[0]));
    return out;
  }
  // The pen records drawn after each bucket comment, up to the next comment.
  std::vector<std::vector<testing::Stroke>> buckets() const {
    std::vector<std::vector<testing::Stroke>> out;
    bool inside = false;
    for (const Rec& r : records(p)) {
      if (r.op == 160) {
        inside = text_at(r, 1, r.w[0]).rfind("% ----- Bucket-Plot", 0) == 0;
        if (inside) out.emplace_back();
      }
      if (r.op == 1 && inside) out.back().push_back({r.f(2), r.f(3), r.w[0], 0});
    }
    return out;
  }
  // A cloud of the given x values (x' 0), all in the beam, in cloud 2.
  void cloud(const std::vector<double>& xs) {
    CloudStore& s = p.CLOUD_STORE;
    s.count = static_cast<int>(xs.size());
    for (auto& c : s.clouds) c.assign(xs.size() + 3, CloudParticle{});
    for (std::size_t i = 0; i < xs.size(); ++i) s.at(2, static_cast<int>(i) + 1).x[0] = xs[i];
  }
};

TEST(PhaseDisplayWindow, RpmodWindowSetsCodesAndFlags) {
  testing::TestProgram t;
  Program& p = t.p();
  struct Case {
    int w, a, b;
    int want_a, want_b;
    bool negative, density;
    int plane;
  };
  const Case cases[] = {
      {3, -1, 2, -1, 2, true, false, -1}, {3, 15, 20, 5, 2, false, true, 0}, {4, 3, 4, 3, 4, false, false, 2},
      {4, 4, 3, 4, 3, false, false, 2},   {4, 5, 6, 5, 6, false, false, 0},  {5, 11, 2, 1, 2, false, true, 1},
      {6, 10, 0, 0, 0, false, false, 0},
  };
  for (const Case& c : cases) {
    RPMOD_WINDOW(p, 0, c.w, c.a, c.b);
    const auto& coord = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[static_cast<std::size_t>(c.w)];
    EXPECT_EQ(coord[0], c.want_a) << c.a << "," << c.b;
    EXPECT_EQ(coord[1], c.want_b) << c.a << "," << c.b;
    EXPECT_EQ(p.PHASE_WINDOW.window_negative[static_cast<std::size_t>(c.w)], c.negative) << c.a << "," << c.b;
    EXPECT_EQ(p.PHASE_WINDOW.window_density[static_cast<std::size_t>(c.w)], c.density) << c.a << "," << c.b;
    EXPECT_EQ(p.PHASE_WINDOW.window_plane[static_cast<std::size_t>(c.w)], c.plane) << c.a << "," << c.b;
  }
  // Windows outside 1..8 change nothing.
  const auto before = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord;
  RPMOD_WINDOW(p, 0, 9, 1, 2);
  RPMOD_WINDOW(p, 0, 0, 1, 2);
  for (int w = 1; w <= 8; ++w)
    EXPECT_EQ(p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[static_cast<std::size_t>(w)], before[static_cast<std::size_t>(w)]);
}

TEST(PhaseDisplayWindow, EarlierBuildDecodesWindowsOneToFour) {
  testing::TestProgram t("", BuildVariant::Earlier);
  Program& p = t.p();
  RPMOD(p, 0);
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  EXPECT_EQ(d.window_count, 2);
  EXPECT_EQ(d.window_coord[1], (std::array<std::int32_t, 2>{1, 2}));
  EXPECT_EQ(d.window_coord[2], (std::array<std::int32_t, 2>{3, 4}));
  EXPECT_EQ(d.window_coord[3], (std::array<std::int32_t, 2>{1, 1}));  // a digit 0 counts as 1
}

TEST_F(PhaseWindow, FrameDrawsFourDiagramsOnceAndTheCommandText) {
  PELL_BOX(p, "title", 1);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 4u);
  const char* labels[4][2] = {{"x[mm]", "x'[rad]"}, {"y[mm]", "y'[rad]"}, {"x[mm]", "y[mm]"}, {"dz[mm]", "dp/p"}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(f[static_cast<std::size_t>(k)].n, k + 3);
    EXPECT_EQ(f[static_cast<std::size_t>(k)].x_label, labels[k][0]);
    EXPECT_EQ(f[static_cast<std::size_t>(k)].y_label, labels[k][1]);
    EXPECT_TRUE(p.DISPLAY_LIST.frame_flag[static_cast<std::size_t>(k + 3)]);
  }
  EXPECT_FLOAT_EQ(f[0].xmin, -20.0f);
  EXPECT_FLOAT_EQ(f[0].ymax, 0.01f);
  EXPECT_EQ(comments().front(), "% ----- \"-2D-\" pell ------------------------------------");
  EXPECT_EQ(std::string(p.PLOT_COMMAND_TEXT.text.view().substr(0, static_cast<std::size_t>(p.PLOT_COMMAND_TEXT.count))),
            "pell   (pmod,,12.,34.,13.,56.,1)");
  // Nothing changed: no new record.
  const int fill = p.DISPLAY_LIST.fill;
  PELL_BOX(p, "title", 1);
  EXPECT_EQ(p.DISPLAY_LIST.fill, fill);
  // A new centre clears the window and frames it anew.
  p.PHASE_WINDOW.coord_centre[1] = 5.0f;
  PELL_BOX(p, "title", 1);
  ASSERT_EQ(frames().size(), 4u);
  EXPECT_FLOAT_EQ(frames()[0].xmin, -15.0f);
}

TEST_F(PhaseWindow, FrameOfHistogramsDensityCodesAndEmptyWindows) {
  RPMOD_WINDOW(p, 0, 3, 11, 2);  // x-x' with the density flag
  RPMOD_WINDOW(p, 0, 4, 3, 0);   // histogram of y
  RPMOD_WINDOW(p, 0, 5, 0, 0);   // not used
  RPMOD_WINDOW(p, 0, 6, -5, -6); // the start of the line
  p.PLOT_SETTINGS.COUNTS_PER_BIN = 250;
  PELL_BOX(p, "t", 1);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].n, 4);
  EXPECT_EQ(f[1].y_label, "Counts");
  EXPECT_FLOAT_EQ(f[1].ymax, 250.0f);
  EXPECT_EQ(f[2].n, 6);
  EXPECT_TRUE(p.PHASE_WINDOW.window_negative[6]);
  EXPECT_EQ(std::string(p.PLOT_COMMAND_TEXT.text.view().substr(0, static_cast<std::size_t>(p.PLOT_COMMAND_TEXT.count))),
            "pell   (pmod,,112.,30.,0.,-56.,1)");
}

TEST_F(PhaseWindow, PointFrameOnlyForShownPlanes) {
  RPMOD_PLANES(p, 1, 0, 0);  // x plane only
  PELL_BOX(p, "t", 4);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].n, 3);
}

TEST_F(PhaseWindow, EllipsePointsAndDashes) {
  // s11 = 4, s22 = 1, s12 = 0: half-axes 2 and 1 around (1, 2).
  ELPLOT(p, 1.0, 2.0, 0.0, 4.0, 1.0, 60);
  std::vector<testing::Stroke> s = strokes(p);
  ASSERT_EQ(s.size(), 61u);
  EXPECT_EQ(s[0].pen, 3);
  for (const auto& k : s) EXPECT_NEAR((k.x - 1.0f) * (k.x - 1.0f) / 4.0f + (k.y - 2.0f) * (k.y - 2.0f), 1.0f, 1e-5f);
  EXPECT_NEAR(s.back().x, 3.0f, 1e-5f);
  LOESCH(p, 0);
  ELPLOT(p, 0.0, 0.0, 0.0, 1.0, 1.0, -4);
  s = strokes(p);
  ASSERT_EQ(s.size(), 5u);
  const int pens[5] = {3, 3, 2, 3, 2};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(s[static_cast<std::size_t>(k)].pen, pens[k]) << k;
  LOESCH(p, 0);
  ELPLOT(p, 0.0, 0.0, 0.0, 0.0, 1.0, 60);
  EXPECT_TRUE(strokes(p).empty());
}

TEST_F(PhaseWindow, HistogramBinsTheWindowAndCutsAtTheTop) {
  p.PLOT_SETTINGS.HISTOGRAM_BINS = 10;
  p.PLOT_SETTINGS.COUNTS_PER_BIN = 2;
  RPMOD_WINDOW(p, 0, 3, 1, 0);
  p.PHASE_WINDOW.coord_centre[1] = 5.0f;
  p.PLOT_SETTINGS.PLOT_SCALE_VALUES[1] = 5.0f;  // window 0..10
  PELL_BOX(p, "t", 1);
  cloud({0.0, 9.99, 10.0, 4.5, 4.5, 4.5, -0.5});
  SPLOT_SELECT(p, 3, 1);
  const std::size_t before = strokes(p).size();
  WOLKENPLOT(p, 1, 0, 2, 0, 0);
  const std::vector<testing::Stroke> all = strokes(p);
  const std::vector<testing::Stroke> s(all.begin() + static_cast<long>(before), all.end());
  ASSERT_EQ(s.size(), 13u);
  // Bin 1 holds 0, bin 5 three particles (cut at 0.9999 of the top), bin 10 holds 9.99; 10 is out.
  EXPECT_FLOAT_EQ(s[1].x, 0.5f);
  EXPECT_FLOAT_EQ(s[1].y, 1.0f);
  EXPECT_FLOAT_EQ(s[5].y, 2.0f * 0.9999f);
  EXPECT_FLOAT_EQ(s[10].y, 1.0f);
  bool label = false;
  for (const Rec& r : records(p))
    if (r.op == 131 && text_at(r, 5, 54).rfind(" n=    7 (stabil)     Mittel=", 0) == 0) label = true;
  EXPECT_TRUE(label);
}

TEST_F(PhaseWindow, DensityCellsTakeTheirColours) {
  p.PLOT_SETTINGS.CLOUD_BIN_COUNT = 2;
  p.PLOT_SETTINGS.ramp_top = 222;
  p.PHASE_WINDOW.coord_centre[1] = 5.0f;
  p.PLOT_SETTINGS.PLOT_SCALE_VALUES[1] = 5.0f;
  p.PHASE_WINDOW.coord_centre[2] = 5.0f;
  p.PLOT_SETTINGS.PLOT_SCALE_VALUES[2] = 5.0f;
  PELL_BOX(p, "t", 1);
  cloud({1.0, 1.0, 1.0, 6.0});  // x' = 0: the lower row, cells (1, 1) with 3 and (2, 1) with 1
  SPLOT_SELECT(p, 3, 1);
  const std::size_t start = records(p).size();
  WOLKENPLOT(p, 1, 2, 2, 0, 3);
  std::vector<int> colours;
  const std::vector<Rec> r = records(p);
  for (std::size_t k = start; k < r.size(); ++k)
    if (r[k].op == 200) colours.push_back(r[k].w[0]);
  // Background, then the full cell at the top colour and the cell of one third.
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], 17);
  EXPECT_EQ(colours[1], 222);
  EXPECT_EQ(colours[2], 17 + 205 / 3);
}

// A point block at slot s: n points of v values, group size g, kind K.
void point_block(ParticleSetArea& a, int s, int n, int g, int K, int v, const std::vector<float>& values) {
  a.set_header(s, {n, g, K, 0, v, 0, 0, 0});
  for (std::size_t k = 0; k < values.size(); ++k) a.set_value(s + 4 + static_cast<int>(k), values[k]);
}

TEST_F(PhaseWindow, PointSetsDrawTurnSequencesThenGroupCurves) {
  RPMOD_PLANES(p, 1, 0, 0);
  ParticleSetArea a(p.RESULT_BUFFER);
  std::vector<float> v;
  for (int j = 1; j <= 12; ++j) v.insert(v.end(), {static_cast<float>(j), 1.0f});
  point_block(a, 1, 12, 3, 5, 2, v);
  a.set_fill(1 + 4 + 24);
  a.set_current(77);
  PELPUN(p, "t", 0.0f, 2);
  std::vector<float> xs;
  std::vector<int> pens;
  for (const auto& s : strokes(p)) xs.push_back(s.x), pens.push_back(s.pen);
  const std::vector<float> want = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(xs, want);
  EXPECT_EQ(pens[0], 3);
  EXPECT_EQ(pens[1], 2);
  EXPECT_EQ(pens[12], 3);
  EXPECT_EQ(a.current(), 77);
  // A threshold of 5: a sequence ends after the point that passed it; later sequences of the
  // window end after their point at that index (in words) or beyond.
  LOESCH(p, 0);
  PELPUN(p, "t", 5.0f, 2);
  xs.clear();
  for (const auto& s : strokes(p)) xs.push_back(s.x);
  EXPECT_EQ(xs, (std::vector<float>{1, 4, 7, 2, 5, 8, 3, 6, 1, 2, 3, 4, 5, 6, 7, 10}));
  // A block that claims more points than the filled part is not read.
  LOESCH(p, 0);
  point_block(a, 1, 5000, 3, 5, 2, v);
  PELPUN(p, "t", 0.0f, 2);
  EXPECT_TRUE(strokes(p).empty());
}

TEST(PointSets, ExiCutsByThresholdAndIndex) {
  struct Case {
    float t, x;
    int index, cut;
    bool passed;
    int new_cut;
  };
  const Case cases[] = {{0.0f, 99.0f, 3, 1000000, false, 1000000}, {5.0f, 6.0f, 3, 1000000, true, 3},
                        {5.0f, 4.0f, 3, 1000000, false, 1000000},  {-5.0f, -6.0f, 7, 1000000, true, 7},
                        {5.0f, 1.0f, 9, 7, true, 9}};
  for (const Case& c : cases) {
    int cut = c.cut;
    EXPECT_EQ(EXI(c.t, c.x, c.index, cut), c.passed) << c.t << " " << c.x;
    EXPECT_EQ(cut, c.new_cut);
  }
}

TEST_F(PhaseWindow, AClickOnASquareSwitchesItsCoefficient) {
  HigherOrder& h = p.HIGHER_ORDER;
  h.T(1, 1, 5) = h.T(2, 1, 5) = 0.25;  // T(5, 1): pair (2, 3), column 2, row r = 3
  RPMOD_WINDOW(p, 0, 3, 7, 7);
  PELL_BOX(p, "t", 1);
  PLDIAG(p, 3);
  TIJK_MAL(p);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.t_kind[5], 5);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.t_kind[1], 13);
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.x = 1.5f;
  p.CLICK_STATE.y = 3.5f;
  p.CALC_CONTROL.MATRICES_STALE = p.CALC_CONTROL.CLOUD_STALE = false;
  int handled = 0;
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(h.T(1, 1, 5), 0.0);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.t_kind[5], 1);
  EXPECT_TRUE(p.CALC_CONTROL.MATRICES_STALE && p.CALC_CONTROL.CLOUD_STALE);
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(h.T(1, 1, 5), 0.25);
  // The gap beside the square does nothing; the page button steps the row.
  p.CLICK_STATE.x = 1.95f;
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(h.T(1, 1, 5), 0.25);
  p.CLICK_STATE.x = 5.7f;
  p.CLICK_STATE.y = 5.4f;
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.t_page, 2);
  // A phase-plane diagram does not take the click.
  p.CLICK_STATE.diagram_number = 4;
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(handled, 0);
}

TEST_F(PhaseWindow, HoverShowsTheCoefficientOnce) {
  p.HIGHER_ORDER.T(1, 2, 5) = p.HIGHER_ORDER.T(2, 2, 5) = 0.125;  // T(5, 2): pair (2, 3) of row x'
  RPMOD_WINDOW(p, 0, 3, 7, 7);
  PELL_BOX(p, "t", 1);
  p.PHASE_WINDOW.coeff.t_page = 2;
  PLDIAG(p, 3);
  TIJK_MAL(p);
  const auto texts = [&] {
    std::vector<std::string> out;
    for (const DrawOp& op : t.frame.drawing(GRAPHICS_WINDOW_UNIT))
      if (op.kind == DrawKind::Text) out.push_back(op.text);
    return out;
  };
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.x = 1.5f;
  p.CLICK_STATE.y = 3.5f;
  const std::size_t before = texts().size();
  PELL_TU_LEGEND(p, 0);
  std::vector<std::string> now = texts();
  ASSERT_EQ(now.size(), before + 1);
  EXPECT_EQ(now.back(), "T223= 0.1250000E+00");
  PELL_TU_LEGEND(p, 0);  // the same cell: the strip already shows it
  EXPECT_EQ(texts().size(), now.size());
  p.CLICK_STATE.x = 3.5f;  // an empty cell: the strip is blanked, no text
  PELL_TU_LEGEND(p, 0);
  EXPECT_EQ(texts().size(), now.size());
  EXPECT_EQ(p.PHASE_WINDOW.coeff.readout_code, 0);
}

TEST_F(PhaseWindow, SpecialKindsFunctionGeneratorAndIsochronism) {
  // Generator 1 rises linearly: 0.2 + 1000·t.
  FgenTable& g = p.FGEN_TABLE;
  g.segment[1] = FgenSegment{-3.33e33, 3.33e33, 2, 0.2, 1000.0, 0, 0, 0};
  g.FGEN_CURSOR[1] = 1;
  RPMOD_WINDOW(p, 0, 3, 7, 1);
  RPMOD_WINDOW(p, 0, 4, 7, 6);
  RPMOD_WINDOW(p, 0, 5, 0, 0);
  RPMOD_WINDOW(p, 0, 6, 0, 0);
  PELL(p, "t", 1, 1, 0);
  const std::vector<Frame> f = frames();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].x_label, "Zeit[ms]");
  EXPECT_FLOAT_EQ(f[0].xmax, 0.1f);
  EXPECT_EQ(f[1].y_label, "delta gammat");
  const std::vector<testing::Stroke> s = strokes(p);
  ASSERT_EQ(s.size(), 201u);
  EXPECT_FLOAT_EQ(s.front().y, 0.2f);
  EXPECT_NEAR(s.back().x, 0.1f, 1e-6f);
  EXPECT_NEAR(s.back().y, 0.3f, 1e-6f);
  const std::vector<std::string> c = comments();
  EXPECT_NE(std::find(c.begin(), c.end(), "% ----- Isochroniediagramm ----------------"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "% ----- Funktionsgenerator ----------------------------------------"), c.end());
}

TEST_F(PhaseWindow, UPagesStopAtBothEnds) {
  RPMOD_WINDOW(p, 0, 4, 7, 8);
  PELL_BOX(p, "t", 1);
  p.CLICK_STATE.diagram_number = 4;
  int handled = 0;
  const auto click = [&](float x) {
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = 10.4f;
    PELL_TU_PICK(p, 0, handled);
  };
  for (int k = 0; k < 10; ++k) click(5.7f);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.u_page, 9);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.u_row_base, 22);
  for (int k = 0; k < 10; ++k) click(4.2f);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.u_page, 2);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.u_first_j, 1);
}

TEST_F(PhaseWindow, AcceptanceEllipsesAndPolygons) {
  PlotRangeSet& r = p.PLOT_RANGE_SET;
  r.ACCEPTANCE_VALUES = {4.0, 0.0, 2000.0, 0, 0, 0};
  r.ACCEPTANCE_DEFINED = {true, false};
  RPMOD_WINDOW(p, 0, 5, -1, -2);  // the start of the line: no acceptance ellipse
  PELZAK(p, "t");
  int segments = 0;
  std::size_t ellipse = 0;
  for (const Rec& k : records(p)) segments += k.op == 73;
  for (const std::string& c : comments()) ellipse += c == "% ----- Akzeptanzellipse --------------------------------------";
  EXPECT_EQ(ellipse, 1u);
  const std::vector<testing::Stroke> s = strokes(p);
  ASSERT_EQ(s.size(), 121u);
  // s22 = (s12² + 1e-6 eps²) / s11 = 1e-6: half-axes 2 and 1e-3.
  EXPECT_NEAR(s[0].x, 2.0f, 1e-6f);

  // A two-sided acceptance polygon in x/x' with a culprit corner; the protocol file is not open,
  // so no culprit line is written.
  LOESCH(p, 0);
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  a.FIGURE_KIND[1] = 2;
  a.VERTEX_COUNT[1] = 2;
  a.FIRST_NODE[1] = 1;
  a.NODE_COORDS[1] = {0, 0, 1.0, 0.001};
  a.NODE_COORDS[2] = {0, 0, -1.0, -0.001};
  a.NODE_NEXT[1] = 2;
  a.NODE_NEXT[2] = 1;
  a.NODE_ELEMENT[2] = 1;
  p.BEAM_STATE.running_trajectory[0] = 0.5;
  PAKZ(p, "t");
  std::vector<float> xs;
  for (const auto& k : strokes(p)) xs.push_back(k.x);
  // Window 3 shows the end columns shifted by the end ray, window 5 the start columns (zero here).
  EXPECT_EQ(xs, (std::vector<float>{1.5f, -0.5f, 1.5f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(PhaseWindow, ScatterLabelCountsThePopulation) {
  PELL_BOX(p, "t", 1);
  cloud({1.0, 2.0, 3.0});
  p.PLOT_SETTINGS.population_selection = 2;  // lost particles: none
  SPLOT_SELECT(p, 3, 1);
  const std::size_t before = strokes(p).size();
  WOLKENPLOT(p, 1, 2, 2, 0, 0);
  EXPECT_EQ(strokes(p).size(), before);
  std::string label;
  for (const Rec& r : records(p))
    if (r.op == 131) label = text_at(r, 5, r.w[0]);
  EXPECT_EQ(label, " n=    0 (verloren)");  // the first 19 characters
  // All particles, as a closed polyline back to the first.
  p.PLOT_SETTINGS.population_selection = 3;
  LOESCH(p, 0);
  PELL_BOX(p, "t", 1);
  SPLOT_SELECT(p, 3, 1);
  WOLKENPLOT(p, 1, 2, 2, 0, 2);
  std::vector<std::pair<float, int>> pts;
  for (const auto& s : strokes(p)) pts.push_back({s.x, s.pen});
  EXPECT_EQ(pts, (std::vector<std::pair<float, int>>{{1.0f, 3}, {2.0f, 2}, {3.0f, 2}, {1.0f, 2}}));
}

TEST_F(PhaseWindow, SteererPolygonInChainOrderAndMarkerLines) {
  auto& corners = p.CORRECTION_DATA.CORNER_RECORDS;  // as the alignment polygon leaves them
  const auto node = [&](int k, double v1, double v2, int planes, int next) {
    CornerRecord& c = corners[static_cast<std::size_t>(k)];
    c.KICK = {v1, v2, 0.0, 0.0};
    c.PLANE = planes;
    c.NEXT = next;
  };
  corners[0].NEXT = 3;
  node(3, 1.0, 10.0, 1, 1);
  node(1, 2.0, 20.0, 2, 2);  // vertical only: not in the horizontal polygon
  node(2, 3.0, 30.0, 3, 0);
  JUPELL(p, 1, 2);
  std::vector<float> xs;
  for (const auto& s : strokes(p)) xs.push_back(s.x);
  EXPECT_EQ(xs, (std::vector<float>{1.0f, 3.0f, 1.0f}));
  LOESCH(p, 0);
  ELL_STRICH(p, 5, 1, 1.0f);
  EXPECT_TRUE(records(p).empty());
  ELL_STRICH(p, 1, 1, 12.5f);
  const std::vector<testing::Stroke> s = strokes(p);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].x, 12.5f);
  EXPECT_EQ(s[1].y, 1e10f);
}

TEST_F(PhaseWindow, BucketFromTheOneTurnMatrixAndNoneWhenUnstable) {
  // A drift of 1 m and a buncher of harmonic 4 over it, carbon at 30 % of c.
  drift(1000.0);
  const int gap = add(15, 0.0, -1e-4);
  table.param(gap, 7) = -4.0;
  c.CALCULATION_MODE = 0;
  run();
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  if (std::abs(R(5, 5) + R(6, 6)) > 2.0) table.param(gap, 5) = 1e-4;  // the stable sign
  run();
  ASSERT_FLOAT_EQ(p.TIME_STATE.LINE_LENGTH_SP, 1000.0f);
  const double Qs = std::acos((R(5, 5) + R(6, 6)) / 2.0) / (2.0 * std::numbers::pi);
  ASSERT_GT(Qs, 0.0);
  c.BUNCH_NUMBER = 4;
  const double U = U_UM(p, 0.0);  // kV, the buncher has no function generator
  ASSERT_NE(U, 0.0);
  b.start_trajectory = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  c.MATRICES_STALE = false;
  PELL(p, "t", 1, 1, 0);
  auto drawn = buckets();
  ASSERT_EQ(drawn.size(), 1u);  // the (z, dp/p) diagram of the default display
  float half_length = 0.0f, half_height = 0.0f;
  for (const testing::Stroke& k : drawn[0]) {
    half_length = std::max(half_length, std::abs(k.x));
    half_height = std::max(half_height, std::abs(k.y));
  }
  EXPECT_EQ(drawn[0].size(), 199u);
  EXPECT_FLOAT_EQ(half_length, 125.0f);
  // q·U/(π·Qs·β²·E): U in V, E the total energy in eV.
  const double gamma = 100.0 / std::sqrt(10000.0 - 900.0), beta2 = 0.09;
  const double top = 6.0 * U * 1e3 / (std::numbers::pi * Qs * beta2 * gamma * 12.0 * 931494043.0);
  EXPECT_NEAR(half_height, top, 1e-5 * std::abs(top));
  // The start ray is the user's again and the results are marked for a recalculation.
  EXPECT_EQ(b.start_trajectory[0], 1.0);
  EXPECT_TRUE(c.MATRICES_STALE);

  // At rest there is no bucket: one warning and no drawing.
  b.velocity = 0.0;
  PELL(p, "t", 1, 1, 0);
  drawn = buckets();
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(drawn.back().empty());
  EXPECT_EQ(t.output().find("kein RF-Bucket") != std::string::npos, true) << t.output();
}

// Bucket conditions that give no real bucket: each PELL warns once, draws no contour and leaves no
// number that is not finite in the list; the start ray comes back every time.
TEST_F(PhaseWindow, NoBucketWarnsOnceWithoutNumbersThatAreNone) {
  drift(1000.0);
  const int gap = add(15, 0.0, -1e-4);
  table.param(gap, 7) = -4.0;
  c.CALCULATION_MODE = 0;
  run();
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const double one_sign = table.param(gap, 5);
  const bool one_stable = std::abs(R(5, 5) + R(6, 6)) <= 2.0;
  const double stable = one_stable ? one_sign : -one_sign, unstable = -stable;
  table.param(gap, 5) = unstable;
  run();
  ASSERT_GT(std::abs(R(5, 5) + R(6, 6)), 2.0);
  const auto warnings = [&] {
    int n = 0;
    const std::string out = t.output();
    for (std::size_t at = out.find("kein RF-Bucket"); at != std::string::npos; at = out.find("kein RF-Bucket", at + 1)) ++n;
    return n;
  };
  // The line length 0 with a buncher of fixed frequency (360 MHz, four times the revolution
  // frequency of the 1 m line), whose kick does not depend on the length.
  struct Case {
    const char* name;
    double voltage;
    double frequency;
    double velocity;
    float length;
  };
  const Case cases[] = {{"|R55+R66| > 2", unstable, -4.0, 30.0, 1000.0f},
                        {"velocity 0", stable, -4.0, 0.0, 1000.0f},
                        {"L = 0", stable, 4.0 * 0.3 * 299.792458, 30.0, 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    table.param(gap, 5) = k.voltage;
    table.param(gap, 7) = k.frequency;
    b.velocity = k.velocity;
    c.BUNCH_NUMBER = 4;
    b.start_trajectory = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    LOESCH(p, 0);
    run();
    p.TIME_STATE.LINE_LENGTH_SP = k.length;
    const int before = warnings();
    PELL(p, "t", 1, 1, 0);
    EXPECT_EQ(warnings(), before + 1) << t.output();
    const auto drawn = buckets();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0].empty());
    for (const auto& s : strokes(p)) EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    EXPECT_EQ(b.start_trajectory[0], 1.0);
  }
}

TEST_F(PhaseWindow, AnEmptyCloudStoreListsNothing) {
  c.CALCULATION_MODE = 2;
  c.CLOUD_STALE = false;
  p.CLOUD_STORE.count = 0;
  for (auto& k : p.CLOUD_STORE.clouds) k.clear();
  PELL(p, "t", 1, 1, 0);
  EXPECT_EQ(t.output().find("Wolke"), std::string::npos) << t.output();
  EXPECT_TRUE(strokes(p).empty());
}

TEST_F(PhaseWindow, FewerThanOneBinCountsAsOne) {
  RPMOD_WINDOW(p, 0, 3, 1, 0);
  p.PHASE_WINDOW.coord_centre[1] = 5.0f;
  p.PLOT_SETTINGS.PLOT_SCALE_VALUES[1] = 5.0f;  // window 0..10
  p.PLOT_SETTINGS.COUNTS_PER_BIN = 100;
  for (int bins : {0, -3}) {
    SCOPED_TRACE(bins);
    p.PLOT_SETTINGS.HISTOGRAM_BINS = bins;
    LOESCH(p, 0);
    PELL_BOX(p, "t", 1);
    cloud({0.0, 9.99, 10.0, 4.5});
    SPLOT_SELECT(p, 3, 1);
    const std::size_t before = strokes(p).size();
    WOLKENPLOT(p, 1, 0, 2, 0, 0);
    const std::vector<testing::Stroke> all = strokes(p);
    const std::vector<testing::Stroke> s(all.begin() + static_cast<long>(before), all.end());
    ASSERT_EQ(s.size(), 4u);  // the move, one bin, the two closing strokes
    EXPECT_FLOAT_EQ(s[1].x, 5.0f);
    EXPECT_FLOAT_EQ(s[1].y, 3.0f) << "one bin over the window; the particle on the upper edge is out";
  }
}

// The ellipse tests the flag of its own plane and leaves the flag of "some plane" as it found it.
TEST_F(PhaseWindow, AcceptanceEllipseTestsThePlaneFlagAndKeepsTheCombinedFlag) {
  PlotRangeSet& r = p.PLOT_RANGE_SET;
  r.ACCEPTANCE_VALUES = {4.0, 0.0, 2000.0, 9.0, 0.0, 3000.0};
  for (const bool combined : {true, false}) {
    SCOPED_TRACE(combined);
    r.ACCEPTANCE_DEFINED = {false, true};
    r.ACCEPTANCE_PRESENT = combined;
    LOESCH(p, 0);
    PELZAK(p, "t");
    std::vector<int> diagrams;
    int selected = 0;
    for (const Rec& k : records(p)) {
      if (k.op == 100) selected = k.w[0];
      if (k.op == 160 && text_at(k, 1, k.w[0]).rfind("% ----- Akzeptanzellipse", 0) == 0) diagrams.push_back(selected);
    }
    EXPECT_EQ(diagrams, std::vector<int>{4}) << "only the y/y' window";
    EXPECT_EQ(r.ACCEPTANCE_PRESENT, combined);
    EXPECT_EQ(r.ACCEPTANCE_DEFINED, (std::array<bool, 2>{false, true}));
    // s22 = eps²·1e-6 / s11 = 1e-6: the half-axis in y is 3.
    float widest = 0.0f;
    for (const auto& k : strokes(p)) widest = std::max(widest, std::abs(k.x));
    EXPECT_NEAR(widest, 3.0f, 1e-5f);
  }
}

TEST_F(PhaseWindow, PointsOfABlockWithoutTheWindowsCoordinatesAreNotRead) {
  RPMOD_PLANES(p, 1, 0, 0);  // x/x' shown: positions 1 and 2
  ParticleSetArea a(p.RESULT_BUFFER);
  // A block of one value per point (x only), followed by a block of two values per point: the x'
  // of the first block would be the next word, which belongs to the following point or block.
  point_block(a, 1, 3, 1, 5, 1, {1.0f, 2.0f, 3.0f});
  point_block(a, 1 + 4 + 3, 2, 2, 5, 2, {7.0f, 0.5f, 8.0f, 0.5f});
  a.set_fill(1 + 4 + 3 + 4 + 4);
  PELPUN(p, "t", 0.0f, 2);
  std::vector<float> xs;
  for (const auto& s : strokes(p)) xs.push_back(s.x);
  EXPECT_EQ(xs, (std::vector<float>{7.0f, 8.0f, 7.0f, 8.0f})) << "only the second block, in both of its passes";
}

// The earlier build: two windows from the default code, drawn into diagrams 1 and 2; no
// coefficient display, no cloud listing and no labels.
struct EarlierPhaseWindow : testing::OpticsLine {
  EarlierPhaseWindow() : OpticsLine(BuildVariant::Earlier) {
    testing::open_screen(p);
    RPMOD(p, 0);
    for (int k = 1; k <= 6; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 20.0f : 0.01f;
    LOESCH(p, 0);
  }
};

TEST_F(EarlierPhaseWindow, DrawsDiagramsOneAndTwoWithoutListingsLabelsOrSquares) {
  drift(1000.0);
  start_beam(10.0, 10.0, 4.0, 4.0);
  run();
  PELL(p, "t", 1, 1, 0);
  std::vector<int> framed, ellipses;
  int selected = 0;
  for (const Rec& r : records(p)) {
    if (r.op == 120) framed.push_back(r.w[0]);
    if (r.op == 100) selected = r.w[0];
    if (r.op == 160 && text_at(r, 1, r.w[0]).rfind("% ----- Ellipsen", 0) == 0) ellipses.push_back(selected);
  }
  EXPECT_EQ(framed, (std::vector<int>{1, 2}));
  EXPECT_EQ(ellipses, (std::vector<int>{1, 2}));

  // Clouds: drawn, but neither listed nor labelled.
  LOESCH(p, 0);
  c.CALCULATION_MODE = 2;
  c.CLOUD_STALE = false;
  CloudStore& s = p.CLOUD_STORE;
  s.count = 3;
  for (auto& k : s.clouds) k.assign(6, CloudParticle{});
  for (int i = 1; i <= 3; ++i) s.at(2, i).x[0] = i;
  PELL(p, "t", 1, 1, 0);
  EXPECT_EQ(t.output().find("Wolke"), std::string::npos) << t.output();
  int labels = 0;
  for (const Rec& r : records(p)) labels += r.op == 131 && text_at(r, 5, 3) == " n=";
  EXPECT_EQ(labels, 0);
  EXPECT_FALSE(strokes(p).empty());

  // A T display code in window 2 draws no squares.
  LOESCH(p, 0);
  c.CALCULATION_MODE = 0;
  p.HIGHER_ORDER.T(1, 1, 5) = p.HIGHER_ORDER.T(2, 1, 5) = 0.25;
  RPMOD_WINDOW(p, 0, 2, 7, 7);
  PELL(p, "t", 1, 1, 0);
  EXPECT_EQ(p.PHASE_WINDOW.coeff.t_kind[5], 13) << "the squares were never drawn";
}

// The display code stored with a system gives the same windows when it is read back, in both builds.
TEST(PhaseDisplayWindow, EncodedDisplayCodeReadsBackToTheSameWindows) {
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    testing::TestProgram t("", variant);
    Program& p = t.p();
    RPMOD(p, 0);
    const PhaseDisplay before = p.PLOT_SETTINGS.PHASE_DISPLAY;
    const int code = RPMOD_ENCODE(p);
    if (variant == BuildVariant::Later) {
      EXPECT_EQ(code, DEFAULT_DISPLAY_CODE);
    }
    p.PLOT_SETTINGS.PHASE_DISPLAY = PhaseDisplay{};
    RPMOD(p, code);
    const PhaseDisplay& after = p.PLOT_SETTINGS.PHASE_DISPLAY;
    EXPECT_EQ(after.window_count, before.window_count);
    for (int w = 1; w <= 8; ++w)
      EXPECT_EQ(after.window_coord[static_cast<std::size_t>(w)], before.window_coord[static_cast<std::size_t>(w)])
          << (variant == BuildVariant::Later ? "later" : "earlier") << " window " << w;
    EXPECT_EQ(after.shown_count, before.shown_count);
  }
}

}  // namespace
}  // namespace tarvo

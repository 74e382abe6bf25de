// The phase-space window through the dispatcher on the example "-2D-": the frame, the beam
// ellipses at the end and the start of the line, the step back, the particle cloud with its
// listings, histogram and density picture, the resonance chart with a clicked line, and the
// animated run winding through its real pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dispatcher_driver.h"
#include "plotlib/diagram_table.h"
#include "plotlib/ghostscript.h"
#include "optics/matrix_engine.h"
#include "plots/coefficient_squares.h"
#include "plots/recorded_list.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;
using testing::Rec;
using testing::records;

const std::string BEAM = "SKIP\n'-2D-'\nKART,12,6\nKBET,-40\nKEMI,5,8\n";

std::string comment_of(const Rec& r) {
  std::string s(static_cast<std::size_t>(r.w[0]), ' ');
  std::memcpy(s.data(), &r.w[1], s.size());
  return s;
}

struct Point {
  float x, y;
  int pen;
};

// The pen records of diagram d drawn after the comment `what` (up to the next comment).
std::vector<Point> drawn(const Program& p, int d, const std::string& what) {
  std::vector<Point> out;
  int selected = 0;
  bool inside = false;
  for (const Rec& r : records(p)) {
    if (r.op == 100) selected = r.w[0];
    if (r.op == 160) inside = selected == d && comment_of(r).rfind(what, 0) == 0;
    if (r.op == 1 && inside) out.push_back({r.f(2), r.f(3), r.w[0]});
  }
  return out;
}

int count_op(const Program& p, int op) {
  int n = 0;
  for (const Rec& r : records(p)) n += r.op == op;
  return n;
}

// The area enclosed by a closed polyline (shoelace).
double area(const std::vector<Point>& s) {
  double a = 0.0;
  for (std::size_t k = 0; k + 1 < s.size(); ++k) a += static_cast<double>(s[k].x) * s[k + 1].y - static_cast<double>(s[k + 1].x) * s[k].y;
  return std::abs(a) / 2.0;
}

void expect_beam_ellipse(const std::vector<Point>& s, double x0, double s11, double s12, double s22) {
  ASSERT_EQ(s.size(), 61u);
  double widest = 0.0;
  for (const Point& k : s) widest = std::max(widest, std::abs(k.x - x0));
  EXPECT_NEAR(widest, std::sqrt(s11), 1e-4 * std::sqrt(s11));
  const double det = s11 * s22 - s12 * s12;
  EXPECT_NEAR(area(s), 30.0 * std::sin(6.0 * std::numbers::pi / 180.0) * std::sqrt(det), 1e-3 * std::sqrt(det));
}

// A run of `typed` after the beam of "-2D-", with the graphics window open.
struct Session {
  DispatcherDriver d;
  explicit Session(const std::string& typed) : d(BEAM + typed) {
    d.start();
    testing::open_screen(d.p);
    d.run();
  }
  Program& p() { return d.p; }
};

TEST(PhaseSpaceSession, EllipsesOfTheDoubletLine) {
  Session one("PELL\n");
  Program& p = one.p();
  const PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  EXPECT_EQ(std::string(h.text.view().substr(0, static_cast<std::size_t>(h.count))), "pell   (pmod,,12.,34.,13.,56.,1)");
  EXPECT_EQ(count_op(p, 120), 4);  // four labelled frames
  const Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const std::vector<Point> end = drawn(p, 3, "% ----- Ellipsen");
  expect_beam_ellipse(end, p.BEAM_STATE.running_trajectory[0], B(1, 1), B(2, 1), B(2, 2));

  // A second picture draws into the same frame.
  Session two("PELL\nPELL\n");
  EXPECT_EQ(count_op(two.p(), 110), 1);
  EXPECT_EQ(count_op(two.p(), 120), 4);

  // PMOD,1,-12 shows the start in diagram 3, in a new frame; the phase-space area stays.
  Session start("PELL\nPMOD,1,-12\nPELL\n");
  Program& q = start.p();
  EXPECT_TRUE(q.PHASE_WINDOW.window_negative[3]);
  EXPECT_EQ(count_op(q, 110), 1);  // the new frame replaced the list
  const Matrix6& S = q.TRANSFER_MATRICES.START_BEAM;
  const std::vector<Point> first = drawn(q, 3, "% ----- Ellipsen");
  expect_beam_ellipse(first, q.BEAM_STATE.start_trajectory[0], S(1, 1), S(2, 1), S(2, 2));
  EXPECT_NEAR(area(first), area(end), 1e-3 * area(end));

  // DELP takes the curves back and keeps the frame.
  Session back("PELL\nPMOD,1,-12\nPELL\nDELP\n");
  EXPECT_EQ(back.p().DISPLAY_LIST.segment_count, q.DISPLAY_LIST.segment_count - 1);
}

TEST(PhaseSpaceSession, HardcopyCarriesTheStructureOfThePicture) {
  Session run("PELL\nHCOP,'pell',-3\n");
  const std::string file = run.d.t.dir.file("pell.PS");
  const std::string eps = testing::slurp(file);
  ASSERT_FALSE(eps.empty()) << run.d.output();
  EXPECT_NE(eps.find("% ----- \"-2D-\" pell ------------------------------------\n"), std::string::npos);
  std::size_t ellipses = 0;
  for (std::size_t at = eps.find("% ----- Ellipsen"); at != std::string::npos; at = eps.find("% ----- Ellipsen", at + 1))
    ++ellipses;
  EXPECT_EQ(ellipses, 4u);  // one per phase plane of the default display
  const testing::Rendering png = testing::ghostscript(file, "png16m", run.d.t.dir.file("pell.png"));
  EXPECT_EQ(png.status, 0) << png.errors;
  EXPECT_EQ(png.errors, "");
}

TEST(PhaseSpaceSession, ASquareClickTakesAnAberrationOutOfTheRun) {
  // The line as one second-order transport element; diagram 3 shows the T coefficients of x.
  Session run("MKOMP,2\nPMOD,1,77\nPELL\n");
  Program& p = run.p();
  ASSERT_EQ(p.ELEMENT_TABLE.type(2), 32) << run.d.output();
  // T(1, 1, 6), pair 16: the chromatic term of x, its square in column 1 of the bottom row.
  const int n = 16;
  const double T = t_computed(p, n, 1);
  ASSERT_NE(T, 0.0);
  ASSERT_EQ(p.PHASE_WINDOW.coeff.t_kind[static_cast<std::size_t>(n)], 5);
  const double x0 = 2.0, delta = 0.001;
  const auto end_x = [&] {
    p.BEAM_STATE.start_trajectory = {x0, 0.0, 0.0, 0.0, 0.0, delta};
    MATRIX(p);
    return p.BEAM_STATE.running_trajectory[0];
  };
  const double with = end_x();
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.x = 0.5f;
  p.CLICK_STATE.y = 0.5f;
  int handled = 0;
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(t_active(p, n, 1), 0.0);
  // The mixed pair enters twice: x_end loses 2·T·x·δ.
  EXPECT_NEAR(with - end_x(), 2.0 * T * x0 * delta, 1e-9 + 1e-6 * std::abs(2.0 * T * x0 * delta));
  PELL_TU_PICK(p, 0, handled);
  EXPECT_EQ(t_active(p, n, 1), T);
  EXPECT_NEAR(end_x(), with, 1e-12 + 1e-12 * std::abs(with));
}

// The numbers of a listing line after its 8-character head.
std::vector<double> numbers_of(const std::string& out, const std::string& head, std::size_t from) {
  const std::size_t at = out.find("\n" + head, from);
  std::vector<double> v;
  if (at == std::string::npos) return v;
  std::istringstream in(out.substr(at + 1 + head.size(), 6 * 15));
  for (double x; in >> x;) v.push_back(x);
  return v;
}

TEST(PhaseSpaceSession, CloudListingsHistogramAndDensity) {
  // Diagram 3 the end (x, x'), 4 the start (y, y'), 5 the histogram of x at the end, 6 the density
  // picture of (z, dp/p) at the end.
  Session run("WOLKE,400\nPUMA,-1\nPMOD,1,12,-34,10,156\nPELL\n");
  DispatcherDriver& d = run.d;
  Program& p = d.p;
  const std::string out = d.output();
  const std::size_t aus = out.find(" Wolke (aus)    x[mm]");
  const std::size_t ein = out.find(" Wolke (ein)    x[mm]");
  ASSERT_NE(aus, std::string::npos) << out;
  ASSERT_NE(ein, std::string::npos);
  EXPECT_LT(aus, ein);
  EXPECT_EQ(d.count(" Wolke (aus)"), 1);
  EXPECT_EQ(d.count(" Wolke (ein)"), 1);
  const int n = p.CLOUD_STORE.count;
  ASSERT_EQ(n, 400);

  // The centroid of the transported particles still in the beam, x' in mrad.
  std::array<double, 6> mean{};
  int used = 0;
  for (int i = 1; i <= n; ++i) {
    const CloudParticle& r = p.CLOUD_STORE.at(2, i);
    if (r.status != 0) continue;
    ++used;
    for (int c = 0; c < 6; ++c) mean[static_cast<std::size_t>(c)] += r.x[static_cast<std::size_t>(c)];
  }
  const std::vector<double> xs = numbers_of(out, "    xs= ", aus);
  ASSERT_EQ(xs.size(), 6u);
  EXPECT_NEAR(xs[0], mean[0] / used, 1e-6);
  EXPECT_NEAR(xs[1], 1000.0 * mean[1] / used, 1e-6);

  // Histogram of x at the end: the heights are the test's own counts per bin.
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  PLDIAG_GET_WINDOW(p, 5, xmin, xmax, ymin, ymax);
  const int nb = p.PLOT_SETTINGS.HISTOGRAM_BINS;
  std::vector<int> bins(static_cast<std::size_t>(nb) + 1, 0);
  const float w = (xmax - xmin) / static_cast<float>(nb);
  for (int i = 1; i <= n; ++i) {
    const CloudParticle& r = p.CLOUD_STORE.at(2, i);
    if (r.status != 0) continue;
    const auto x = static_cast<float>(r.x[0]);
    if (x < xmin || x >= xmax) continue;  // a particle on the upper edge is out
    const int b = std::min(nb, static_cast<int>((x - xmin) / w) + 1);
    ++bins[static_cast<std::size_t>(b)];
  }
  const std::vector<Point> h = drawn(p, 5, "% ----- Histogramm");
  ASSERT_EQ(h.size(), static_cast<std::size_t>(nb) + 3);
  int total = 0, differing = 0;
  for (int b = 1; b <= nb; ++b) {
    total += bins[static_cast<std::size_t>(b)];
    differing += std::abs(h[static_cast<std::size_t>(b)].y - static_cast<float>(bins[static_cast<std::size_t>(b)])) > 0.0f;
  }
  EXPECT_GT(total, 0);
  EXPECT_LE(differing, 1);  // at most a particle on a bin edge counted by rounding

  // Density picture of (z, dp/p): one painted background and one colour per occupied cell.
  PLDIAG_GET_WINDOW(p, 6, xmin, xmax, ymin, ymax);
  const int M = p.PLOT_SETTINGS.CLOUD_BIN_COUNT;
  std::vector<char> occupied(static_cast<std::size_t>(M * M), 0);
  for (int i = 1; i <= n; ++i) {
    const CloudParticle& r = p.CLOUD_STORE.at(2, i);
    if (r.status != 0) continue;
    const double u = (static_cast<float>(r.x[4]) - xmin) / (xmax - xmin) * M;
    const double v = (static_cast<float>(r.x[5]) - ymin) / (ymax - ymin) * M;
    if (u < 0 || v < 0 || u >= M || v >= M) continue;
    occupied[static_cast<std::size_t>(static_cast<int>(v) * M + static_cast<int>(u))] = 1;
  }
  int cells = 0;
  for (char c : occupied) cells += c;
  int colours = 0, selected = 0;
  for (const Rec& r : records(p)) {
    if (r.op == 100) selected = r.w[0];
    if (r.op == 200 && selected == 6) ++colours;
  }
  EXPECT_NEAR(colours, cells + 1, 1);
}

constexpr int GRAPHICS = 3;  // the graphics window's unit

// The curves (ten points or more, in pixels) that the screen received from op `from` on, cut into
// pieces at every filled rectangle (the clearing of a diagram); pieces without curves are left out.
using Curves = std::vector<std::vector<tarvo::Point>>;
std::vector<Curves> pictures_on_screen(const DispatcherDriver& d, std::size_t from) {
  const auto& ops = d.t.frame.drawing(GRAPHICS);
  std::vector<Curves> out(1);
  std::vector<tarvo::Point> run;
  auto close = [&] {
    if (run.size() >= 10) out.back().push_back(run);
    run.clear();
  };
  for (std::size_t k = from; k < ops.size(); ++k) {
    const DrawOp& o = ops[k];
    if (o.kind == DrawKind::LineTo) {
      run.push_back(o.at);
      continue;
    }
    if (o.kind == DrawKind::Colour || o.kind == DrawKind::LineStyle) continue;
    close();
    if (o.kind == DrawKind::MoveTo) run.push_back(o.at);
    if (o.kind == DrawKind::Polygon && o.filled && !out.back().empty()) out.emplace_back();
  }
  close();
  if (out.back().empty()) out.pop_back();
  return out;
}

bool same(const Curves& a, const Curves& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (std::size_t k = 0; k < a[i].size(); ++k)
      if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y) return false;
  }
  return true;
}

// The texts the screen received.
std::vector<std::string> texts_on_screen(const DispatcherDriver& d) {
  std::vector<std::string> out;
  for (const DrawOp& o : d.t.frame.drawing(GRAPHICS))
    if (o.kind == DrawKind::Text) out.push_back(o.text);
  return out;
}

TEST(PhaseSpaceSession, ResonanceChartWithItsStatusTextAndAClickedLine) {
  Session chart("RESOK,0,0,6.1,3,5,12\n");
  const std::string status = "resok,0.00000,0.00000,6.10000,3.00000,5.00000,12.00000";
  EXPECT_EQ(chart.p().PLOT_COMMAND_TEXT.text.trimmed(), status);
  std::vector<std::string> texts = texts_on_screen(chart.d);
  EXPECT_NE(std::find(texts.begin(), texts.end(), status), texts.end()) << "the status strip";

  // With the phase-space window's mouse handling (PELL), a click at (Qh, Qv) = (1.2, 2.9) in the
  // tune diagram names the nearest line there.
  Session click("RESOK,0,0,6.1,3,5,12\nPELL\n+CURSOR,3,1.2,2.9,1,0\n");
  texts = texts_on_screen(click.d);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Qh+2Qv=7.       ") << click.d.output();
}

TEST(PhaseSpaceSession, AnimatedRunWindsThroughItsPictures) {
  // A beam small enough that six passes of the doublet line stay inside the diagrams.
  DispatcherDriver d(BEAM + "KEMI,0.0005,0.0008\nPLAYER,0,1,5,11\n");
  d.start();
  testing::open_screen(d.p);
  ASSERT_EQ(d.run(), 303) << d.output();
  Program& p = d.p;
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, 6);
  // The pictures as first drawn, one piece each: the ellipses of windows 3 and 4 lead.
  const std::vector<Curves> drawn = pictures_on_screen(d, 0);
  ASSERT_EQ(drawn.size(), 6u);
  auto picture = [&](std::size_t k) { return Curves(drawn[k - 1].begin(), drawn[k - 1].begin() + 2); };
  ASSERT_FALSE(same(picture(1), picture(6)));

  // A click on the bar at x; the picture it leaves on the screen (the last one it drew).
  auto click = [&](float x) {
    const std::size_t before = d.t.frame.drawing(GRAPHICS).size();
    p.CLICK_STATE.diagram_number = 5;
    p.CLICK_STATE.x = x;
    EXPECT_EQ(TARVO(p, 303), 303);
    const std::vector<Curves> pieces = pictures_on_screen(d, before);
    return pieces.empty() ? Curves{} : pieces.back();
  };
  EXPECT_TRUE(same(click(2.5f), picture(1))) << "slot 2: back to the first picture";
  EXPECT_TRUE(same(click(5.5f), picture(6))) << "slot 5: on to the last picture";
  EXPECT_TRUE(same(click(11.1f), picture(1))) << "the slider's left end";
  EXPECT_TRUE(same(click(13.9f), picture(6))) << "the slider's right end";

  // A hardcopy of the picture on display leaves the screen and the list on that picture.
  click(2.5f);
  EXPECT_TRUE(same(click(4.5f), picture(2)));
  EXPECT_TRUE(click(8.5f).empty());
  EXPECT_NE(d.output().find(" Hardcopy auf \""), std::string::npos) << d.output();
  EXPECT_NE(d.output().find("\" geschrieben"), std::string::npos);
  EXPECT_EQ(p.PLAYER_STATE.current_frame, 2);
  EXPECT_TRUE(same(click(4.5f), picture(3))) << "the next step goes on from the picture of the hardcopy";
}

}  // namespace
}  // namespace tarvo

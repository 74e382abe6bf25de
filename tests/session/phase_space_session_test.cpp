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
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "interp/file_slots.h"
#include "plots/acceptance_plots.h"
#include "plots/coefficient_squares.h"
#include "plots/player.h"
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

  // Both listings against the test's own centroid and spread (sample standard deviation) of the
  // particles in the beam: x, y, z in mm, x', y' in mrad, dp/p in %.
  constexpr double SHOWN[6] = {1.0, 1000.0, 1.0, 1000.0, 1.0, 100.0};
  for (const auto& [cloud, from] : {std::pair{2, aus}, std::pair{1, ein}}) {
    SCOPED_TRACE(cloud);
    std::array<double, 6> m{}, q{};
    int k = 0;
    for (int i = 1; i <= n; ++i) {
      const CloudParticle& r = p.CLOUD_STORE.at(cloud, i);
      if (r.status != 0) continue;
      ++k;
      for (std::size_t c = 0; c < 6; ++c) m[c] += r.x[c];
    }
    ASSERT_GT(k, 1);
    for (double& v : m) v /= k;
    for (int i = 1; i <= n; ++i) {
      const CloudParticle& r = p.CLOUD_STORE.at(cloud, i);
      if (r.status != 0) continue;
      for (std::size_t c = 0; c < 6; ++c) q[c] += (r.x[c] - m[c]) * (r.x[c] - m[c]);
    }
    const std::vector<double> centre = numbers_of(out, "    xs= ", from);
    const std::vector<double> sigma = numbers_of(out, " sigma= ", from);
    ASSERT_EQ(centre.size(), 6u);
    ASSERT_EQ(sigma.size(), 6u);
    for (std::size_t c = 0; c < 6; ++c) {
      EXPECT_NEAR(centre[c], SHOWN[c] * m[c], 1e-6) << c;
      EXPECT_NEAR(sigma[c], SHOWN[c] * std::sqrt(q[c] / (k - 1)), 1e-6) << c;
    }
  }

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
  int total = 0, off = 0;
  for (int b = 1; b <= nb; ++b) {
    total += bins[static_cast<std::size_t>(b)];
    off += static_cast<int>(std::abs(h[static_cast<std::size_t>(b)].y - static_cast<float>(bins[static_cast<std::size_t>(b)])));
  }
  EXPECT_GT(total, 0);
  EXPECT_EQ(off, 0) << "every bin height is the test's own count";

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
  EXPECT_EQ(colours, cells + 1) << "the background and one colour per occupied cell";

  // Each cell's colour from the test's own count: the ramp from base + 1 to its top over 0 to the
  // largest count.
  std::vector<int> count(static_cast<std::size_t>(M * M), 0);
  for (int i = 1; i <= n; ++i) {
    const CloudParticle& r = p.CLOUD_STORE.at(2, i);
    if (r.status != 0) continue;
    const double u = (static_cast<float>(r.x[4]) - xmin) / (xmax - xmin) * M;
    const double v = (static_cast<float>(r.x[5]) - ymin) / (ymax - ymin) * M;
    if (u < 0 || v < 0 || u >= M || v >= M) continue;
    ++count[static_cast<std::size_t>(static_cast<int>(v) * M + static_cast<int>(u))];
  }
  const int largest = *std::max_element(count.begin(), count.end());
  const int c0 = p.PLOT_SETTINGS.ramp_base + 1, top = p.PLOT_SETTINGS.ramp_top;
  const float dx = (xmax - xmin) / static_cast<float>(M), dy = (ymax - ymin) / static_cast<float>(M);
  int checked = 0, wrong = 0;
  float corner_x = 0, corner_y = 0;
  bool background = true;
  selected = 0;
  for (const Rec& r : records(p)) {
    if (r.op == 100) selected = r.w[0];
    if (selected != 6) continue;
    if (r.op == 1 && r.w[0] == 3) corner_x = r.f(2), corner_y = r.f(3);
    if (r.op != 200) continue;
    if (background) {
      background = false;
      continue;
    }
    const auto ix = static_cast<int>(std::lround((corner_x - xmin) / dx)), iy = static_cast<int>(std::lround((corner_y - ymin) / dy));
    ASSERT_TRUE(ix >= 0 && ix < M && iy >= 0 && iy < M);
    const int D = count[static_cast<std::size_t>(iy * M + ix)];
    const int want = static_cast<int>(std::clamp(c0 + static_cast<double>(top - c0) * D / largest, double(c0), double(top)));
    ++checked;
    wrong += r.w[0] != want || D == 0;
  }
  EXPECT_EQ(checked, cells);
  EXPECT_EQ(wrong, 0);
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
  // The line after the command names the hardcopy's file when the run asks for it.
  DispatcherDriver d(BEAM + "KEMI,0.0005,0.0008\nPLAYER,0,1,5,11\nanim\n");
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

  // A click on the bar at x; the picture it leaves in the run's two windows (the last one it drew).
  auto click = [&](float x) {
    const std::size_t before = d.t.frame.drawing(GRAPHICS).size();
    p.CLICK_STATE.diagram_number = player_bar_diagram(p);
    p.CLICK_STATE.x = x;
    EXPECT_EQ(TARVO(p, 303), 303);
    const std::vector<Curves> pieces = pictures_on_screen(d, before);
    if (pieces.empty()) return Curves{};
    const Curves& last = pieces.back();
    return Curves(last.begin(), last.begin() + static_cast<long>(std::min<std::size_t>(last.size(), 2)));
  };
  EXPECT_TRUE(same(click(2.5f), picture(1))) << "slot 2: back to the first picture";
  EXPECT_TRUE(same(click(5.5f), picture(6))) << "slot 5: on to the last picture";
  EXPECT_TRUE(same(click(11.1f), picture(1))) << "the slider's left end";
  EXPECT_TRUE(same(click(13.9f), picture(6))) << "the slider's right end";

  // A hardcopy of the picture on display leaves the screen and the list on that picture.
  click(2.5f);
  EXPECT_TRUE(same(click(4.5f), picture(2)));
  // The hardcopy clears the screen as it gives it back; what it shows afterwards is picture 2.
  click(8.5f);
  const std::vector<Curves> shown = pictures_on_screen(d, 0);
  ASSERT_FALSE(shown.empty());
  const Curves& after = shown.back();
  EXPECT_TRUE(same(Curves(after.begin(), after.begin() + static_cast<long>(std::min<std::size_t>(after.size(), 2))), picture(2)))
      << "the same picture after the hardcopy";
  // The message names the file written.
  const std::string out = d.output();
  const std::size_t named = out.find(" Hardcopy auf \"");
  ASSERT_NE(named, std::string::npos) << out;
  const std::size_t open = named + std::string(" Hardcopy auf \"").size();
  const std::size_t close = out.find("\" geschrieben", open);
  ASSERT_NE(close, std::string::npos);
  const std::string file = out.substr(open, close - open);
  const std::string eps = d.file(file);
  EXPECT_EQ(eps.rfind("%!PS", 0), 0u) << file;
  EXPECT_NE(eps.find("% ----- Ellipsen"), std::string::npos) << "the picture's curves are in it";
  EXPECT_EQ(p.PLAYER_STATE.current_frame, 2);
  EXPECT_TRUE(same(click(4.5f), picture(3))) << "the next step goes on from the picture of the hardcopy";
}

TEST(PhaseSpaceSession, DelpTakesTheEllipsesBackAndKeepsTheFrame) {
  // The curves of 30 points or more on the screen: the ellipses (the frames have none).
  const auto long_curves = [](const DispatcherDriver& d) {
    std::size_t n = 0;
    for (const Curves& c : pictures_on_screen(d, 0))
      for (const auto& k : c) n += k.size() >= 30;
    return n;
  };
  Session one("PELL\n");
  ASSERT_GE(long_curves(one.d), 3u);
  // DELP redraws the window from its list without the last segment.
  Session two("PELL\nDELP\n");
  EXPECT_EQ(long_curves(two.d), 0u) << "the redraw shows no ellipse";
  std::vector<std::string> labels = texts_on_screen(two.d);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "x[mm]"), labels.end()) << "the frame is drawn again";
}

// The acceptance polygon writes a culprit line for each corner cut by an element, while the
// protocol file is open.
TEST(PhaseSpaceSession, CulpritLinesOfTheAcceptancePolygonGoToTheOpenProtocol) {
  Session run("");
  Program& p = run.p();
  int culprit = 2;
  while (culprit < p.ELEMENT_TABLE.count && p.ELEMENT_TABLE.label(culprit).trimmed().empty()) ++culprit;
  const std::string label(p.ELEMENT_TABLE.label(culprit).trimmed());
  ASSERT_FALSE(label.empty());
  AcceptanceData& a = p.ACCEPTANCE_DATA;
  a.FIGURE_KIND[1] = 2;
  a.VERTEX_COUNT[1] = 2;
  a.FIRST_NODE[1] = 1;
  a.NODE_COORDS[1] = {0, 0, 1.0, 0.001};
  a.NODE_COORDS[2] = {0, 0, -1.0, -0.001};
  a.NODE_NEXT[1] = 2;
  a.NODE_NEXT[2] = 1;
  a.NODE_ELEMENT[2] = culprit;
  PAKZ(p, "t");
  const std::string prot = run.d.written("prot", p.UNIT_TABLE[UNIT_PROTOCOL]);
  const std::string line = "ter: " + label;
  int n = 0;
  for (std::size_t at = prot.find(line); at != std::string::npos; at = prot.find(line, at + 1)) ++n;
  EXPECT_EQ(n, 1) << prot;  // one window (x/x') shows the polygon, its corner 2 passes once
}

// BUNCH switches the bucket on: the contour PELL draws reaches L/(2h) along z and, in dp/p, the
// top q·U/(π·Qs·β²·E) with U the test's own sum over the buncher and Qs from the one-turn matrix.
TEST(PhaseSpaceSession, BunchDrawsTheBucketOfTheLine) {
  DispatcherDriver d("BUNCH,60,0.005,4,1\nPELL\n");
  d.build_line();
  d.start();
  testing::open_screen(d.p);
  Program& p = d.p;
  ElementTable& t = p.ELEMENT_TABLE;
  const int gap = ++t.count;
  t.clear_element(gap);
  t.type(gap) = 15;
  t.param(gap, 5) = -1e-4;
  t.param(gap, 7) = -4.0;  // four times the revolution frequency
  p.CALC_CONTROL.END_ELEMENT = gap;
  p.CALC_CONTROL.CALC_DIMENSION = 6;  // the longitudinal plane
  VARUS(p);
  MATRIX(p);
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  if (std::abs(R(5, 5) + R(6, 6)) > 2.0) t.param(gap, 5) = 1e-4;  // the stable sign
  VARUS(p);
  MATRIX(p);
  const double trace = R(5, 5) + R(6, 6);
  ASSERT_LT(std::abs(trace), 2.0);
  const double Qs = std::acos(trace / 2.0) / (2.0 * std::numbers::pi);
  const double L = p.TIME_STATE.LINE_LENGTH_SP;
  ASSERT_FLOAT_EQ(static_cast<float>(L), 600.0f);
  d.run();
  ASSERT_EQ(p.CALC_CONTROL.BUNCH_NUMBER, 4) << d.output();

  // U (kV) = −β³·(E0/q)·0.05·c·S / sqrt(1 − β²) with β in %, S = Σ V/(f·π), f = 4·β·c/L.
  const double beta = p.BEAM_STATE.velocity, c = 299792458.0;
  const double f = 4.0 * beta * 1e-5 * c / L;
  const double S = t.param(gap, 5) / (f * 3.1415926536);
  const double U = -(beta * beta * beta * p.ELEMENT_AUX.rest_energy_per_charge * 0.05 * c * S) / std::sqrt(10000.0 - beta * beta);
  const double gamma = 100.0 / std::sqrt(10000.0 - beta * beta), beta2 = beta * beta / 10000.0;
  const double E = gamma * p.BEAM_STATE.mass_number * 931494043.0;
  const double top = p.BEAM_STATE.charge_state * U * 1e3 / (std::numbers::pi * Qs * beta2 * E);
  const std::vector<Point> contour = drawn(p, 6, "% ----- Bucket-Plot");
  ASSERT_EQ(contour.size(), 199u) << d.output();
  float half_length = 0.0f, half_height = 0.0f;
  for (const Point& k : contour) {
    half_length = std::max(half_length, std::abs(k.x));
    half_height = std::max(half_height, std::abs(k.y));
  }
  EXPECT_FLOAT_EQ(half_length, static_cast<float>(L / 8.0));
  EXPECT_NEAR(half_height, std::abs(top), 1e-5 * std::abs(top));
}

}  // namespace
}  // namespace tarvo

// The floor plan: the circle arcs, the dipole outline, the walk that closes a ring, the picking
// records, the step back and redraw, the labels, graphics elements, and the POV-Ray scene of the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "plots/element_picking.h"
#include "optics/optics_line.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/diagram_zoom.h"
#include "plots/display_list_replay.h"
#include "plotlib/diagram_table.h"
#include "model/floor_plan.h"
#include "plots/floor_plan_plot.h"
#include "plots/hardcopy.h"
#include "interp/path_names.h"
#include "plots/scene_export.h"
#include "recorded_list.h"
#include "support/killed_child.h"

namespace tarvo {
namespace {

using testing::records;
using testing::strokes;
constexpr float pi = std::numbers::pi_v<float>;

struct Plan : testing::OpticsLine {
  Plan() {
    testing::open_screen(p);
    LOESCH(p, 0);
  }
};

TEST_F(Plan, KrsektStepsAndSenses) {
  struct Case {
    float x1, y1, x2, y2, angle;
    int dir;
    int strokes;
    float end_angle;  // polar angle of the last point, radians
  };
  const Case cases[] = {
      {1, 0, std::cos(-6 * pi / 180), std::sin(-6 * pi / 180), 0, 1, 1 + 3, -6 * pi / 180},
      {1, 0, std::cos(-2 * pi / 180), std::sin(-2 * pi / 180), 0, 1, 1 + 1, -2 * pi / 180},
      {1, 0, 0, 1, 0, 1, 1 + 109, -3 * pi / 2},  // clockwise through −π/2 to +π/2
      {1, 0, 0, 1, 0, -1, 1 + 37, pi / 2},      // counter-clockwise a quarter
      {1, 0, 5, 5, -pi / 4, 1, 1 + 19, pi / 4},  // a given sweep wins over end point and sense
  };
  for (const Case& c : cases) {
    LOESCH(p, 0);
    KRSEKT(p, c.x1, c.y1, 0, 0, c.x2, c.y2, c.angle, c.dir);
    const auto s = strokes(p);
    ASSERT_EQ(static_cast<int>(s.size()), c.strokes) << c.end_angle;
    const float a = std::atan2(s.back().y, s.back().x);
    EXPECT_NEAR(std::cos(a), std::cos(c.end_angle), 1e-4) << c.end_angle;
    EXPECT_NEAR(std::sin(a), std::sin(c.end_angle), 1e-4) << c.end_angle;
  }
}

TEST_F(Plan, ANinetyDegreeDipoleEndsOnItsExit) {
  const int d = dipole(90.0, 1000.0);
  ELPIS(p, 0);
  ELPIS(p, d);
  PlanState& s = p.PLAN_STATE;
  s.group_end = true;
  s.next_element = 0;
  s.dipole_left = s.dipole_right = 200.0f;
  p.PLAN_PEN = {};
  H_DIPOL_PLOT(p, 3, 90.0, 1000.0);
  EXPECT_NEAR(p.PLAN_PEN.x, 1000.0f, 1e-2);
  EXPECT_NEAR(p.PLAN_PEN.y, -1000.0f, 1e-2);
  EXPECT_NEAR(p.PLAN_PEN.angle, -pi / 2, 1e-6);
  // Both sides are arcs about (0, −1000): radius 800 on the right, 1200 on the left.
  float r_min = 1e9f, r_max = 0;
  for (const auto& k : strokes(p)) {
    if (k.attr != 3) continue;
    const float r = std::hypot(k.x, k.y + 1000.0f);
    r_min = std::min(r_min, r);
    r_max = std::max(r_max, r);
  }
  EXPECT_NEAR(r_min, 800.0f, 1e-1);
  EXPECT_NEAR(r_max, 1200.0f, 1e-1);
  EXPECT_EQ(s.bend_sum, 0.0);
}

TEST_F(Plan, ARingOfFourBendsClosesAndItsElementsCanBePicked) {
  for (int k = 0; k < 4; ++k) {
    drift(500.0);
    dipole(90.0, 1000.0);
  }
  table.label(3) = "QD2";
  c.PERIOD_COUNT = 1;
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "ring");
  EXPECT_NEAR(p.PLAN_PEN.x, 0.0f, 1e-2);
  EXPECT_NEAR(p.PLAN_PEN.y, 0.0f, 1e-2);
  EXPECT_TRUE(p.PLOT_SETTINGS.picture_flag[FLOOR_PICTURE]);
  EXPECT_EQ(p.PLOT_COMMAND_TEXT.text.view().substr(0, 20), "psur,0.000000,0.0000");
  // The pick pass names the element at the vertex of the first bend: (Z, X) = (1500, 0).
  ELPIS(p, 0);
  for (int i = 1; i <= 3; ++i) ELPIS(p, i);
  p.CLICK_STATE.x = static_cast<float>(p.ELEMENT_POSITION.centre[2]);
  p.CLICK_STATE.y = static_cast<float>(p.ELEMENT_POSITION.centre[0]);
  WalkRecord rec;
  PROXIPU(p, 0, rec);
  SPLOT_REPLAY(p, 0, "    ", 3, 0);
  EXPECT_EQ(PROXIPU(p, -1, rec), 3);
  // A second plan with the same frame is a segment of its own, undone by one step back.
  const int segments = p.DISPLAY_LIST.segment_count;
  STRAPL(p, PLAN_NO_VALUE, 0, 0, 0, 0, 0, 0, "ring");
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, segments + 1);
}

// The points of the lines and polylines the graphics window shows (its drawing since it was last
// cleared).
std::vector<Point> shown_lines(testing::TestProgram& t) {
  std::vector<Point> out;
  for (const DrawOp& op : t.frame.drawing(GRAPHICS_WINDOW_UNIT)) {
    if (op.kind == DrawKind::LineTo) out.push_back(op.at);
    if (op.kind == DrawKind::Polygon) out.insert(out.end(), op.points.begin(), op.points.end());
  }
  return out;
}

// What a replay of the window shows (PAGE's redraw, which clears the window first).
std::vector<Point> replayed_lines(Program& p, testing::TestProgram& t) {
  SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, 0);
  return shown_lines(t);
}

TEST_F(Plan, AStepBackLeavesThePlansFrameAndARedrawRepeatsTheLines) {
  for (int k = 0; k < 4; ++k) {
    drift(500.0);
    dipole(90.0, 1000.0);
  }
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "ring");
  const std::vector<Point> drawn = shown_lines(t);
  const std::vector<Point> page = replayed_lines(p, t);
  int steps = 0;
  SPLOT_UNDO(p, 1, steps);
  ASSERT_EQ(steps, 1);
  const std::vector<Point> frame = replayed_lines(p, t);
  // One step back redraws the plan's frame, the first lines of the full redraw, and no plan.
  ASSERT_FALSE(frame.empty());
  ASSERT_LT(frame.size() + 100, page.size());
  for (std::size_t k = 0; k < frame.size(); ++k) {
    EXPECT_EQ(frame[k].x, page[k].x) << k;
    EXPECT_EQ(frame[k].y, page[k].y) << k;
  }
  // The redraw draws the plan's lines exactly as the plan drew them.
  const std::size_t plan = page.size() - frame.size();
  ASSERT_GE(drawn.size(), page.size());
  for (std::size_t k = 1; k <= plan; ++k) {
    EXPECT_EQ(page[page.size() - k].x, drawn[drawn.size() - k].x) << k;
    EXPECT_EQ(page[page.size() - k].y, drawn[drawn.size() - k].y) << k;
  }
}

TEST_F(Plan, PeriodsAreDrawnOneAfterTheOther) {
  drift(500.0);
  dipole(60.0, 1000.0);
  c.PERIOD_COUNT = 6;
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "hexagon");
  EXPECT_NEAR(p.PLAN_PEN.x, 0.0f, 1e-1);
  EXPECT_NEAR(p.PLAN_PEN.y, 0.0f, 1e-1);
}

TEST_F(Plan, LabelsAppearOnlyAfterAGraphicsElementSwitchesThemOn) {
  drift(1000.0);
  const int on = add(37, 0, 0, 3);
  const int q = quad(0.001, 200.0);
  table.label(q) = "Q1";
  const int off = add(37, 0, 0, 4);
  const int q2 = quad(0.001, 200.0);
  table.label(q2) = "Q2";
  (void)on;
  (void)off;
  table.label(2) = "D1";
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "labels");
  int texts = 0;
  std::string seen;
  for (const auto& r : records(p))
    if (r.op == 131) {
      ++texts;
      seen.append(reinterpret_cast<const char*>(&r.w[5]), 2);
    }
  EXPECT_EQ(texts, 1 + 2);  // the label of Q1 and the status strip's two texts (the title is blank)
  EXPECT_NE(seen.find("Q1"), std::string::npos);
}

TEST_F(Plan, ZoomRecordsTheViewAndTogglesBack) {
  drift(5000.0);
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "zoom");
  ZOOM(p, 4, 1000, 3000, -500, 500, 1);
  EXPECT_EQ(p.PLOT_DEVICE.CURRENT_SET[4], 2);
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  PLDIAG_GET_WINDOW(p, 4, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x0, 1000.0f);
  EXPECT_FLOAT_EQ(x1, 3000.0f);
  const auto last = [this] { return records(p).back(); };
  EXPECT_EQ(last().op, 210);
  EXPECT_EQ(last().w, (std::vector<std::int32_t>{4, 2}));
  // Toggle to the normal view and back: each toggle is recorded with the set it leaves in force.
  ZOOM(p, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.PLOT_DEVICE.CURRENT_SET[4], 1);
  EXPECT_EQ(last().w, (std::vector<std::int32_t>{4, 1}));
  ZOOM(p, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.PLOT_DEVICE.CURRENT_SET[4], 2);
  PLDIAG_GET_WINDOW(p, 4, x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x1, 3000.0f);
}


// A zoomed floor plan on paper: the page keeps the plan's equal scales in both directions, and
// its axes are labelled with what it draws. The line turns by 30° in its first bend, so its 3 m
// pipe to the second bend is drawn at 30° (as on the screen); the pipe's drawn length gives the
// page's scale, which both axes' labels must give too. Both builds.
struct ZoomedPlanOnPaper : testing::OpticsLine {
  // The graphics window of `width` × `height` pixels: 800 × 600 has about the page's shape, 1300 ×
  // 470 that of the desktop's wide graphics window, whose zoomed view is flatter than the page's.
  explicit ZoomedPlanOnPaper(BuildVariant v, int width = 800, int height = 600) : OpticsLine(v) {
    WindowConfig config;
    config.numxpixels = static_cast<std::int16_t>(width);
    config.numypixels = static_cast<std::int16_t>(height);
    config.numcolors = 256;
    PLOTS_SET_CONFIG(p, config);
    GRAPH_OPEN(p, "HKR ");
    LOESCH(p, 0);
    p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER] = t.dir.path.string() + "/";
  }
  void TestBody() override {}
};

// The value and page position of the first and last label of an axis ("(1500.) 36.85 115.56 0 sy").
struct AxisLabels {
  double v0 = 0, v1 = 0, at0 = 0, at1 = 0;
};
AxisLabels axis_labels(const std::string& ps, const std::string& heading, bool y) {
  std::istringstream in(ps.substr(ps.find(heading)));
  AxisLabels a;
  int found = 0;
  for (std::string line; std::getline(in, line) && found < 2;) {
    if (line.empty() || line[0] != '(' || line.find(") ") == std::string::npos) continue;
    const std::string text = line.substr(1, line.find(") ") - 1);
    std::istringstream words(line.substr(line.find(") ") + 2));
    double x = 0, yy = 0;
    words >> x >> yy;
    if (text.find_first_not_of(' ') == std::string::npos || text.find_first_of("0123456789") == std::string::npos ||
        text.find('[') != std::string::npos)
      continue;
    (found == 0 ? a.v0 : a.v1) = std::stod(text);
    (found == 0 ? a.at0 : a.at1) = y ? yy : x;
    ++found;
  }
  return a;
}

TEST(ZoomedPlan, OnPaperTheAxesAreThoseOfWhatIsDrawn) {
  struct Shape {
    int width, height;
  };
  for (const Shape shape : {Shape{800, 600}, Shape{1300, 470}})
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    SCOPED_TRACE(variant == BuildVariant::Later ? "later build" : "earlier build");
    SCOPED_TRACE(shape.width);
    ZoomedPlanOnPaper z(variant, shape.width, shape.height);
    Program& p = z.p;
    z.drift(1000.0);
    z.dipole(30.0, 2000.0);
    z.drift(3000.0);  // the pipe between the bends
    z.dipole(30.0, 2000.0);
    z.drift(1000.0);
    VARUS(p);
    STRAPL(p, 0, 0, 0, 0, 0, 300, 50, "plan");
    // A box taller than the window's shape around the middle of the plan, where the pipe runs, as
    // a drag draws it.
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    PLDIAG_GET_WINDOW(p, 4, x0, x1, y0, y1);
    const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2, w = (x1 - x0) / 5;
    ZOOM(p, 4, xm - w, xm + w, ym + w, ym - w, 1);
    z.t.in.str("comment\n");
    ASSERT_EQ(HCOP(p, "plan.ps", 1, 1), 0) << z.output();
    const std::string ps = z.t.dir.read("plan.ps");
    const AxisLabels x = axis_labels(ps, "Beschriftung der x-Achse", false);
    const AxisLabels y = axis_labels(ps, "Beschriftung der y-Achse", true);
    ASSERT_GT(x.v1 - x.v0, 0.0) << ps;
    ASSERT_GT(y.v1 - y.v0, 0.0) << ps;
    const double x_scale = (x.at1 - x.at0) / (x.v1 - x.v0);  // points per mm
    const double y_scale = (y.at1 - y.at0) / (y.v1 - y.v0);
    // The strokes of the plan: the longest is a wall of the pipe. The two walls lie 2 × 50 mm apart
    // (the pipe's radius), which gives the drawing's scale across the pipe.
    struct Stroke {
      double x0, y0, x1, y1;
    };
    std::vector<Stroke> strokes;
    std::istringstream in(ps.substr(ps.find("% ----- Draufsicht")));
    double px = 0, py = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      double a = 0, b = 0;
      std::string op;
      if (!(words >> a >> b >> op) || (op != "m" && op != "l")) continue;
      if (op == "l") strokes.push_back({px, py, a, b});
      px = a, py = b;
    }
    ASSERT_FALSE(strokes.empty());
    const auto length = [](const Stroke& s) { return std::hypot(s.x1 - s.x0, s.y1 - s.y0); };
    const Stroke wall = *std::max_element(strokes.begin(), strokes.end(),
                                          [&](const Stroke& a, const Stroke& b) { return length(a) < length(b); });
    const double theta = std::atan2(wall.y1 - wall.y0, wall.x1 - wall.x0);
    double lo = 1e9, hi = -1e9;
    for (const Stroke& s : strokes) {
      if (length(s) < 10.0 || std::fabs(std::sin(std::atan2(s.y1 - s.y0, s.x1 - s.x0) - theta)) > 1e-3) continue;
      const double across = -std::sin(theta) * s.x0 + std::cos(theta) * s.y0;
      lo = std::min(lo, across);
      hi = std::max(hi, across);
    }
    const double pipe_scale = (hi - lo) / 100.0;  // points per mm across the pipe
    EXPECT_NEAR(std::fabs(std::remainder(theta * 180.0 / std::numbers::pi, 180.0)), 30.0, 0.05);
    EXPECT_NEAR(x_scale / pipe_scale, 1.0, 0.005) << x_scale << " " << pipe_scale;
    EXPECT_NEAR(y_scale / pipe_scale, 1.0, 0.005) << y_scale << " " << pipe_scale;
  }
}

TEST_F(Plan, APoleFaceServesOnlyTheDipoleRightAfterIt) {
  add(7, 20.0);
  drift(500.0);
  STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "edge");
  EXPECT_EQ(p.PLAN_STATE.edge_in, 0.0f);
}

TEST_F(Plan, AGridOfCrossesTakesItsCountsFromTheParameter) {
  struct Case {
    double p6;
    int strokes;  // four pen records per cross, two of them drawing
  };
  const Case cases[] = {{2.003, 4 * 6}, {0.0, 0}, {123456.0, 0}};  // the last does not fit F8.3
  for (const Case& c : cases) {
    table.count = 1;
    const int g = add(37, 0, 0, 116);
    table.param(g, 6) = c.p6;
    table.param(g, 7) = 100.0;
    table.param(g, 8) = 0.2;
    LOESCH(p, 0);
    p.PLOT_SETTINGS.picture_flag.fill(false);
    STRAPL(p, 0, 0, 0, 10000, 5000, 300, 50, "grid");
    // Every cross is two strokes of 2h = 20 mm, one along each axis.
    int n = 0;
    const auto s = strokes(p);
    for (std::size_t k = 1; k < s.size(); ++k) {
      const float dx = std::fabs(s[k].x - s[k - 1].x), dy = std::fabs(s[k].y - s[k - 1].y);
      if (s[k].pen == 2 && ((std::fabs(dx - 20.0f) < 1e-3f && dy < 1e-3f) || (dx < 1e-3f && std::fabs(dy - 20.0f) < 1e-3f))) ++n;
    }
    EXPECT_EQ(n, c.strokes / 2) << c.p6;
  }
}

struct Scene : Plan {
  std::filesystem::path old = std::filesystem::current_path();
  Scene() { std::filesystem::current_path(t.dir.path); }
  ~Scene() override { std::filesystem::current_path(old); }
  std::vector<std::string> lines(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

TEST_F(Scene, AnEmptyLineGivesTheHeaderAndASecondExportKeepsTheLightFile) {
  table.count = 0;
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  const auto scene = lines("POV-Ray.pov");
  ASSERT_EQ(scene.size(), 30u);
  EXPECT_EQ(scene[0], "#include \"colors.inc\"");
  EXPECT_EQ(scene[27], "// Licht und Camera sowie Garnituren (Fu\xdf" "boden, Mauern, usw.):");
  EXPECT_EQ(scene[29], " ");
  EXPECT_EQ(lines("POV-Ray_lica.inc").size(), 3u);
  std::ofstream("POV-Ray_lica.inc") << "// edited\n";
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  EXPECT_EQ(lines("POV-Ray_lica.inc"), std::vector<std::string>{"// edited"});
  const std::string out = output();
  EXPECT_NE(out.find("POV-Ray_lica.inc\" wurde erzeugt."), std::string::npos);
  EXPECT_NE(out.find("POV-Ray_lica.inc\" gibt es schon."), std::string::npos);
}

TEST_F(Scene, ObjectsCarryTheirSizesEdgesAndPositions) {
  drift(1000.0);
  const int g = add(37, 40.0, 60.0, 11);
  table.param(g, 7) = 200.0;
  table.param(g, 8) = 300.0;
  quad(0.0, 500.0);
  add(7, 15.0);
  dipole(30.0, -2000.0);
  add(7, 15.0);
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  const auto scene = lines("POV-Ray.pov");
  ASSERT_EQ(scene.size(), 33u);
  EXPECT_EQ(scene[30],
            "object{ cylinder {<  0.00000000E+00,  0.00000000E+00,  0.00000000E+00>,<  0.00000000E+00,  0.00000000E+00,"
            "  0.10000000E+04>,  0.10000000E+03} pigment {Rohrcol}}");
  EXPECT_EQ(scene[31].substr(0, 55), "object {FQuad    scale <     500.,     500.,      50.> ");
  EXPECT_NE(scene[31].find("translate <0,       0.,      10.> "), std::string::npos);
  EXPECT_NE(scene[31].find("translate <       0.,       0.,    1250.>}"), std::string::npos);
  EXPECT_EQ(scene[32].substr(0, 32), "object {Dipol(  0.20000000E+04, ");
  EXPECT_NE(scene[32].find(" -0.30000000E+02, -0.15000000E+02, -0.15000000E+02,  0.20000000E+03,  0.30000000E+03,"),
            std::string::npos);
  EXPECT_NE(scene[32].find(", -1,  0 , Dipcol) "), std::string::npos);
}

TEST_F(Scene, ASceneThatCannotBeWrittenIsReported) {
  std::filesystem::create_directory("POV-Ray.pov");
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  const std::string out = output();
  EXPECT_NE(out.find("Schreiben fehlgeschlagen (Platte voll?); die Datei bleibt, wie sie war:\n    \"POV-Ray.pov\""),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Scene-File \"POV-Ray.pov\" wurde erzeugt"), std::string::npos);
}

// The scene is written under a temporary name: a program stopped when the whole scene is written
// but before it took its place leaves the old scene, not a cut one, and no new light file.
TEST_F(Scene, AStopWhileTheSceneIsWrittenLeavesTheOldScene) {
  for (int k = 0; k < 40; ++k) {
    drift(500.0);
    quad(0.001, 300.0);
  }
  std::ofstream("POV-Ray.pov") << "// the old scene\n";
  EXPECT_TRUE(testing::killed_in_child([&] {
    testing::kill_at(p, CommitStep::Written);
    POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  }));
  EXPECT_EQ(lines("POV-Ray.pov"), std::vector<std::string>{"// the old scene"});
  EXPECT_FALSE(std::filesystem::exists("POV-Ray_lica.inc"));
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  EXPECT_EQ(lines("POV-Ray.pov").size(), 30u + 80u);
  EXPECT_EQ(lines("POV-Ray_lica.inc").size(), 3u);
}

TEST_F(Scene, PovrayRendersTheScene) {
  if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "povray is not installed";
  for (int k = 0; k < 4; ++k) {
    drift(500.0);
    quad(0.001 * (k % 2 ? 1 : -1), 300.0);
    add(7, 10.0);
    dipole(90.0, 2000.0);
    add(7, 10.0);
  }
  add(23, 300.0, 0.01);
  POV_GEN(p, 3.33e33, 0, 0, 0, 0, 0);
  const int rc = std::system("povray +IPOV-Ray.pov +Oscene.png +W64 +H48 -D -V -GA >povray.log 2>&1");
  EXPECT_EQ(rc, 0) << t.dir.read("povray.log");
  EXPECT_TRUE(std::filesystem::exists("scene.png"));
}

}  // namespace
}  // namespace tarvo

// The acceptance: two slits give the parallelogram at the entrance, a line without apertures the
// start square, a slit without opening the refusal; the acceptance ellipse setting of KAKZ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "diagnostics/acceptance.h"
#include "diagnostics/acceptance_setting.h"
#include "model/constants.h"
#include "optics/optics_line.h"
#include "model/floor_plan.h"

namespace tarvo::testing {
namespace {

struct Acceptance : OpticsLine {
  Acceptance() { c.CALC_DIMENSION = 4; }
  int slit(double upper, double lower) {
    const int e = add(17);
    table.param(e, 6) = upper;
    table.param(e, 7) = lower;
    return e;
  }
  std::vector<std::pair<double, double>> entrance(int plane) {
    AcceptanceData& d = p.ACCEPTANCE_DATA;
    std::vector<std::pair<double, double>> v;
    int n = d.FIRST_NODE[static_cast<std::size_t>(plane)];
    for (int k = 0; k < d.VERTEX_COUNT[static_cast<std::size_t>(plane)]; ++k, n = d.NODE_NEXT[static_cast<std::size_t>(n)])
      v.emplace_back(d.NODE_COORDS[static_cast<std::size_t>(n)][0], d.NODE_COORDS[static_cast<std::size_t>(n)][1]);
    std::sort(v.begin(), v.end());
    return v;
  }
  // The element that cut each corner of the plane's polygon, in chain order.
  std::vector<int> culprits(int plane) {
    AcceptanceData& d = p.ACCEPTANCE_DATA;
    std::vector<int> v;
    int n = d.FIRST_NODE[static_cast<std::size_t>(plane)];
    for (int k = 0; k < d.VERTEX_COUNT[static_cast<std::size_t>(plane)]; ++k, n = d.NODE_NEXT[static_cast<std::size_t>(n)])
      v.push_back(d.NODE_ELEMENT[static_cast<std::size_t>(n)]);
    return v;
  }
};

TEST_F(Acceptance, TwoSlitsGiveTheParallelogramAndTheOtherPlaneKeepsTheSquare) {
  const double a = 3.0, L = 2000.0;
  slit(a, a);
  drift(L);
  const int second = slit(a, a);
  VARUS(p);
  int status = -1;
  AUGIAS(p, status);
  ASSERT_EQ(status, 0);
  const auto v = entrance(1);
  ASSERT_EQ(v.size(), 4u);
  const std::vector<std::pair<double, double>> expected = {{-a, 0.0}, {-a, 2 * a / L}, {a, -2 * a / L}, {a, 0.0}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(v[k].first, expected[k].first, 1e-9);
    EXPECT_NEAR(v[k].second, expected[k].second, 1e-12);
  }
  const auto square = entrance(2);
  ASSERT_EQ(square.size(), 4u);
  EXPECT_NEAR(square.front().first, -1000.0, 1e-6);
  EXPECT_NEAR(square.back().second, 1000.0, 1e-6);
  EXPECT_EQ(p.ACCEPTANCE_DATA.FIGURE_KIND[1], 2);
  // Every corner names the slit that cut it last: each corner of the parallelogram lies on a jaw
  // of the second slit (the cut of the first one moved them onto its jaws first); the square has
  // no cut corner.
  EXPECT_EQ(culprits(1), (std::vector<int>{second, second, second, second}));
  EXPECT_EQ(culprits(2), (std::vector<int>{0, 0, 0, 0}));
}

// A steering kick θ between two slits, the second inside a misaligned stretch (the ray displaced
// by dx there), and a start ray off the axis: the rays that pass are those with |x0 + D·x0'| ≤ a
// at the first slit and |x0 + (D + 2L)·x0' + L·θ + dx| ≤ a at the second, tracked by hand, whatever
// the start ray. The polygon is kept relative to the central ray, so the acceptance at the
// entrance is the polygon plus the start ray: that parallelogram, each corner on a jaw of both.
TEST_F(Acceptance, KicksAndMisalignmentsMoveOnlyTheBandsOfTheSlitsBehindThem) {
  const double a = 3.0, D = 500.0, L = 2000.0, theta = 1e-3, dx = 0.5;
  c.CALC_DIMENSION = 6;
  for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
  drift(D);
  slit(a, a);
  drift(L);
  add(21, 0.0, theta, 1);
  drift(L);
  add(19, dx, 0.0, 1);
  slit(a, a);
  drift(500.0);
  VARUS(p);
  b.start_trajectory = {1.5, 2e-4, 0.0, 0.0, 0.0, 0.0};
  int status = -1;
  AUGIAS(p, status);
  ASSERT_EQ(status, 0) << output();
  std::vector<std::pair<double, double>> v = entrance(1);
  ASSERT_EQ(v.size(), 4u);
  for (auto& [x0, xp0] : v) x0 += b.start_trajectory[0], xp0 += b.start_trajectory[1];
  std::sort(v.begin(), v.end());
  // The corners where the two bands' edges meet: x1 = x0 + D·x0' and x2 = x0 + (D + 2L)·x0' + s.
  const double s = L * theta + dx;
  std::vector<std::pair<double, double>> expected;
  for (double x1 : {-a, a})
    for (double x2 : {-a, a}) {
      const double xp0 = (x2 - s - x1) / (2.0 * L);
      expected.emplace_back(x1 - D * xp0, xp0);
    }
  std::sort(expected.begin(), expected.end());
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(v[k].first, expected[k].first, 1e-9) << k;
    EXPECT_NEAR(v[k].second, expected[k].second, 1e-12) << k;
  }
}

TEST_F(Acceptance, ALineWithoutAperturesKeepsTheSquareAndTwoRunsAgree) {
  const int q = quad(1e-3, 400.0);
  table.subtype(q) = 4;
  drift(1000.0);
  VARUS(p);
  int status = -1;
  AUGIAS(p, status);
  ASSERT_EQ(status, 0);
  const auto first = entrance(1);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_NEAR(first.front().first, -1000.0, 1e-6);
  EXPECT_NEAR(first.front().second, -1000.0, 1e-6);
  EXPECT_EQ(table.subtype(q), 4);  // the step counts are back
  AUGIAS(p, status);
  EXPECT_EQ(entrance(1), first);
  EXPECT_EQ(c.REQUEST_MODE, 0);
}

TEST_F(Acceptance, ASlitWithoutOpeningEndsTheRun) {
  slit(0.5, -0.5);
  drift(100.0);
  VARUS(p);
  int status = -1;
  AUGIAS(p, status);
  EXPECT_EQ(status, 1);
}

// A run the engine stops at a steerer of absurd strength, or refuses for a start ray of dp/p −1,
// gives no acceptance: the status says so, both polygons are empty and the run ends (the refusal
// once said its line again and again without end).
TEST_F(Acceptance, AnEngineThatStopsOrRefusesGivesNoAcceptance) {
  struct Case {
    double kick, dp;
    const char* why;
  };
  for (const Case& k : {Case{1e6, 0.0, "Zentralstrahl geht bei ST (    3) verloren"},
                        Case{0.0, -1.0, "dp/p der Startbahn ist -1"}}) {
    table.count = 1;
    c.END_ELEMENT = 1;
    slit(3.0, 3.0);
    drift(500.0);
    add(21, 0.0, k.kick, 1, "ST");
    drift(500.0);
    slit(3.0, 3.0);
    VARUS(p);
    b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, k.dp};
    const std::size_t before = output().size();
    int status = -1;
    AUGIAS(p, status);
    EXPECT_EQ(status, ACCEPTANCE_ENGINE_FAILED) << k.kick;
    EXPECT_EQ(p.ACCEPTANCE_DATA.VERTEX_COUNT[1], 0);
    EXPECT_EQ(p.ACCEPTANCE_DATA.VERTEX_COUNT[2], 0);
    EXPECT_EQ(c.REQUEST_MODE, 0);
    EXPECT_NE(output().find(k.why, before), std::string::npos) << output().substr(before);
    EXPECT_LT(output().size() - before, 400u) << output().substr(before);
  }
}

TEST_F(Acceptance, EllipseSettingAndTargetCoordinates) {
  drift(1000.0);
  dipole(30.0, 2000.0);
  VARUS(p);
  const PlotRangeSet& r = p.PLOT_RANGE_SET;
  KAKZ(p, {1.0, 0.0, 2.0, NO_VALUE, NO_VALUE, NO_VALUE});
  EXPECT_TRUE(r.ACCEPTANCE_DEFINED[0]);
  EXPECT_FALSE(r.ACCEPTANCE_DEFINED[1]);
  EXPECT_TRUE(r.ACCEPTANCE_PRESENT);
  EXPECT_FALSE(p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0]);
  EXPECT_TRUE(p.RUN_FLAGS.JOB_END_PLANE_FLAGS[1]);
  EXPECT_EQ(r.ACCEPTANCE_VALUES[2], 2.0);

  KAKZ(p, {-1.0, NO_VALUE, NO_VALUE, NO_VALUE, NO_VALUE, NO_VALUE});
  std::array<double, 6> centre{};
  LOCUS(p, c.END_ELEMENT, 1, centre);
  EXPECT_TRUE(r.TARGET_POINT_DEFINED);
  EXPECT_FALSE(r.ACCEPTANCE_DEFINED[0]);
  EXPECT_EQ(r.ACCEPTANCE_VALUES[0], centre[0]);
  EXPECT_NEAR(r.ACCEPTANCE_VALUES[3], centre[3] * 180.0 / std::acos(-1.0), 1e-9);
  EXPECT_FALSE(p.RUN_FLAGS.JOB_END_PLANE_FLAGS[0]);  // a target point leaves the plane flags alone

  KAKZ(p, {-3.0, 0, 0, 0, 0, 0});  // no beam saved yet: zeros
  EXPECT_FALSE(r.ACCEPTANCE_PRESENT);
  EXPECT_FALSE(r.TARGET_POINT_DEFINED);
  KAKZ(p, {-1.5, 0.0, 1.0, NO_VALUE, NO_VALUE, NO_VALUE});
  EXPECT_EQ(r.ACCEPTANCE_VALUES[0], -1.5);
  EXPECT_TRUE(r.ACCEPTANCE_DEFINED[0]);
}

}  // namespace
}  // namespace tarvo::testing

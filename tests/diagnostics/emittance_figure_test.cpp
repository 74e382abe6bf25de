// The emittance figure: cuts at monitors behind drifts give the parallelogram of two slits, bands
// that miss or hold the polygon, refusals, and the ellipse fit of a symmetric figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "diagnostics/emittance_figure.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

struct Figure : OpticsLine {
  static constexpr double a = 2.0, Ld = 1000.0;  // mm
  int m0 = 0, m1 = 0, m2 = 0, vm = 0;
  Figure() {
    c.CALC_DIMENSION = 4;
    m0 = add(29);
    vm = add(30);
    drift(Ld);
    m1 = add(29);
    add(3, 0.0, -1.0 / 700.0);
    drift(Ld);
    m2 = add(29);
    VARUS(p);
    EMMY_RESET(p);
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
  int count(int plane) const { return p.ACCEPTANCE_DATA.VERTEX_COUNT[static_cast<std::size_t>(plane)]; }
};

TEST_F(Figure, TwoCutsGiveTheParallelogramOfTwoSlits) {
  ASSERT_EQ(EMMY(p, m1, -a, a), 0);
  ASSERT_EQ(EMMY(p, m0, -a, a), 0);  // the order of the cuts does not matter
  ASSERT_EQ(count(1), 4);
  const auto v = entrance(1);
  const std::vector<std::pair<double, double>> expected = {{-a, 0.0}, {-a, 2.0 * a / Ld}, {a, -2.0 * a / Ld}, {a, 0.0}};
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(v[k].first, expected[k].first, 1e-9);
    EXPECT_NEAR(v[k].second, expected[k].second, 1e-12);
  }
  double xm, ym, s12, s11, s22;
  EXPECT_EQ(EMMY_POLYGON(p, 1, xm, ym, s12, s11, s22), 281);  // four vertices are too few
  EXPECT_EQ(count(2), 4);  // the other plane is untouched
}

TEST_F(Figure, BandsThatHoldOrMissThePolygon) {
  ASSERT_EQ(EMMY(p, m0, -a, a), 0);
  const auto before = entrance(1);
  ASSERT_EQ(EMMY(p, m0, -2.0 * a, 2.0 * a), 0);
  EXPECT_EQ(entrance(1), before);
  ASSERT_EQ(EMMY(p, m0, -a, a), 0);  // vertices on the limits stay, no vertex is added
  EXPECT_EQ(count(1), 4);
  ASSERT_EQ(EMMY(p, m0, 3.0 * a, 4.0 * a), 0);
  EXPECT_EQ(count(1), 0);
}

TEST_F(Figure, RefusalsAndTheEllipseOfASymmetricFigure) {
  EXPECT_EQ(EMMY(p, m0, 1.0, -1.0), 278);
  EXPECT_EQ(EMMY(p, table.count + 1, -1.0, 1.0), 278);
  EXPECT_EQ(EMMY(p, m1 + 1, -1.0, 1.0), 279);
  double xm, ym, s12, s11, s22;
  EXPECT_EQ(EMMY_POLYGON(p, 3, xm, ym, s12, s11, s22), 128);

  table.param(m0, 6) = a;
  table.param(vm, 6) = 3.0;
  ASSERT_EQ(EMMY_G(p, m0), 0);  // the vertical partner is cut too
  EXPECT_NEAR(entrance(2).front().first, -3.0, 1e-12);
  ASSERT_EQ(EMMY(p, m1, -a, a), 0);
  ASSERT_EQ(EMMY(p, m2, -a / 2.0, a / 2.0), 0);
  ASSERT_GE(count(1), 6);
  ASSERT_EQ(EMMY_POLYGON(p, 1, xm, ym, s12, s11, s22), 0);
  EXPECT_NEAR(xm, 0.0, 1e-9);  // the figure is point-symmetric about the origin
  EXPECT_NEAR(ym, 0.0, 1e-12);
  EXPECT_GT(s11 * s22 - s12 * s12, 0.0);
}

}  // namespace
}  // namespace tarvo::testing

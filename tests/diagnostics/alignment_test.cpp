// The alignment study on a straight line of drifts: the polygon of the end-orbit deviations that
// the misalignment tolerances allow (every vertex a sum of ± the single deviations written here),
// the steerer kicks that correct every corner point, the stepping through the corner points, the
// refusals, and the small steerer helpers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plots/alignment.h"
#include "model/constants.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

struct Alignment : OpticsLine {
  explicit Alignment(BuildVariant variant = BuildVariant::Later) : OpticsLine(variant) { c.CALC_DIMENSION = 4; }
  // A misalignment of plane q (1 x, 2 y) with offset and angle tolerances (mm, rad).
  int misalignment(int q, double offset, double angle) {
    const int e = add(18 + q);
    table.param(e, 6) = offset;
    table.param(e, 7) = angle;
    return e;
  }
  CornerRecord& corner(int j) { return p.CORRECTION_DATA.CORNER_RECORDS[static_cast<std::size_t>(j)]; }
  const std::array<double, 6>& vertex(int j) { return p.CLOUD_STORE.at(2, j).x; }
  // The vertex of sign mask `signs` over the single deviations v (bit k set: plus v[k]).
  static std::array<double, 2> sum(int signs, const std::vector<std::array<double, 2>>& v) {
    std::array<double, 2> s{};
    for (std::size_t k = 0; k < v.size(); ++k) {
      const double sign = (signs >> k) & 1 ? 1.0 : -1.0;
      s[0] += sign * v[k][0];
      s[1] += sign * v[k][1];
    }
    return s;
  }
  // The vertices of plane q as the chain from record 0 gives them.
  std::vector<int> chain(int q) {
    std::vector<int> order;
    int guard = 0;
    for (int j = corner(0).NEXT; j != 0 && guard < 200; j = corner(j).NEXT, ++guard)
      if (corner(j).PLANE == q) order.push_back(j);
    EXPECT_LT(guard, 200);
    return order;
  }
  std::array<double, 6> end_orbit() {
    VARUS(p);
    MATRVB(p, 1, c.END_ELEMENT, 1, 0, 1);
    return b.running_trajectory;
  }
};

TEST_F(Alignment, ThreeHorizontalTolerancesGiveTheConvexHexagonOfTheirSignSums) {
  const double L1 = 1000.0, L2 = 1500.0, L3 = 2000.0;
  const int h1 = misalignment(1, 1.0, 0.0);
  drift(L1);
  const int h2 = misalignment(1, 0.0, 0.002);
  drift(L2);
  const int h3 = misalignment(1, 0.5, 0.001);
  drift(L3);
  table.param(h1, 4) = 0.7;  // a present offset is cleared by the polygon
  VARUS(p);
  ASSERT_EQ(JUPOL(p, 1), 1);
  EXPECT_EQ(p.CORRECTION_DATA.MISAL_COUNT_X, 3);
  EXPECT_EQ(p.CORRECTION_DATA.MISAL_COUNT_Y, 0);
  for (int e : {h1, h2, h3}) EXPECT_EQ(table.param(e, 4), 0.0) << e;
  // End-orbit deviation of each element at plus its tolerances, through the drifts behind it.
  const std::vector<std::array<double, 2>> v = {
      {1.0, 0.0}, {0.002 * (L2 + L3), 0.002}, {0.5 + 0.001 * L3, 0.001}};
  std::set<int> masks;
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(corner(j).PLANE, 1);
    masks.insert(corner(j).SIGNS);
    const auto want = sum(corner(j).SIGNS, v);
    EXPECT_NEAR(vertex(j)[0], want[0], 1e-9) << j;
    EXPECT_NEAR(vertex(j)[1], want[1], 1e-12) << j;
  }
  EXPECT_EQ(masks.size(), 6u);
  for (int j = 1; j <= 6; j += 2) EXPECT_EQ(corner(j).SIGNS ^ corner(j + 1).SIGNS, 7) << j;
  // The chain runs round the polygon: every turn between its edges has the same sense.
  const std::vector<int> order = chain(1);
  ASSERT_EQ(order.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const auto& A = vertex(order[k]);
    const auto& B = vertex(order[(k + 1) % 6]);
    const auto& C = vertex(order[(k + 2) % 6]);
    const double turn = (B[0] - A[0]) * (C[1] - B[1]) - (B[1] - A[1]) * (C[0] - B[0]);
    EXPECT_LT(turn, 0.0) << k;  // decreasing polar angle: clockwise
  }
  // The two sign sums that are no corner lie inside: a convex hull of the six.
  for (int m = 0; m < 8; ++m) {
    if (masks.count(m) != 0) continue;
    const auto q = sum(m, v);
    for (std::size_t k = 0; k < 6; ++k) {
      const auto& A = vertex(order[k]);
      const auto& B = vertex(order[(k + 1) % 6]);
      EXPECT_LT((B[0] - A[0]) * (q[1] - A[1]) - (B[1] - A[1]) * (q[0] - A[0]), 0.0) << m;
    }
  }
  EXPECT_EQ(p.CLOUD_STORE.at(1, 0).mark, 1);
  EXPECT_EQ(p.CLOUD_STORE.at(2, 0).link, order.front());
}

TEST_F(Alignment, CountsPlanesAndRefusals) {
  EXPECT_EQ(JUPOL(p, 1), 0);  // no misalignment
  misalignment(1, 0.0, 0.0);  // without tolerance it does not count
  drift(100.0);
  EXPECT_EQ(JUFFI(p, 2), 0);
  EXPECT_EQ(JUPOL(p, 1), 0);
  const int v = misalignment(2, 0.3, 0.0);
  drift(100.0);
  VARUS(p);
  EXPECT_EQ(JUFFI(p, v), 2);
  EXPECT_EQ(JUPOL(p, 0), -3);
  EXPECT_EQ(JUPOL(p, 1), 2);  // only a vertical polygon
  EXPECT_EQ(p.CORRECTION_DATA.MISAL_COUNT_X, 0);
  EXPECT_EQ(corner(1).PLANE, 2);
  EXPECT_NEAR(vertex(1)[2], 0.3, 1e-12);
  EXPECT_NEAR(vertex(2)[2], -0.3, 1e-12);
  EXPECT_EQ(JUPOL(p, 3), 3);  // every element in both planes
  EXPECT_EQ(p.CORRECTION_DATA.MISAL_COUNT_X, 1);
  EXPECT_EQ(p.CORRECTION_DATA.MISAL_COUNT_Y, 1);
  EXPECT_EQ(corner(2).PLANE, 1);
  EXPECT_EQ(corner(3).PLANE, 2);
  EXPECT_EQ(ALIGN(p, 1, 1, 2, 3), 328);  // the polygon has no horizontal plane
  for (int k = 0; k < 31; ++k) misalignment(1, 0.1, 0.0);
  VARUS(p);
  EXPECT_EQ(JUPOL(p, 1), 3);  // 31 are accepted
  misalignment(1, 0.1, 0.0);
  VARUS(p);
  EXPECT_EQ(JUPOL(p, 1), -1);
  EXPECT_EQ(JUPOL(p, 4), -1);
}

struct Study : Alignment {
  int s1 = 0, s2 = 0, h1 = 0, h2 = 0;
  explicit Study(BuildVariant variant = BuildVariant::Later) : Alignment(variant) {
    s1 = add(21, 0.0, 0.0, 1, "S1");
    drift(1000.0);
    s2 = add(21, 0.0, 0.0, 1, "");
    drift(800.0);
    h1 = misalignment(1, 1.0, 0.0);
    drift(1500.0);
    h2 = misalignment(1, 0.0, 0.002);
    drift(2000.0);
    VARUS(p);
  }
};

TEST_F(Study, EveryCornerPointGetsTheKicksThatZeroTheEndOrbit) {
  EXPECT_EQ(ALIGN(p, 1, 0, s1, s2), 0);
  EXPECT_EQ(ALIGN(p, 1, 1, 0, 0), 1) << output();
  const auto& rows = p.CORRECTION_DATA.alignment.el;
  EXPECT_TRUE((rows[0] == s1 && rows[1] == s2) || (rows[0] == s2 && rows[1] == s1));
  EXPECT_EQ(table.param(s1, 5), 0.0);  // the steerers as before the study
  EXPECT_EQ(table.param(s2, 5), 0.0);
  EXPECT_EQ(table.param(h1, 4), 0.0);
  EXPECT_EQ(table.coupling(s1), 1);  // they stay fit variables
  EXPECT_EQ(c.CALCULATION_MODE, 0);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(corner(j).SIGNS ^ corner(j % 2 == 1 ? j + 1 : j - 1).SIGNS, 3);
    EXPECT_NEAR(corner(j).KICK[0], -corner(j % 2 == 1 ? j + 1 : j - 1).KICK[0], 1e-9) << j;
    // Set the corner point and its kicks: the beam leaves the line on the axis.
    table.param(h1, 4) = (corner(j).SIGNS & 1 ? 1.0 : -1.0) * 1.0;
    table.param(h2, 5) = (corner(j).SIGNS & 2 ? 1.0 : -1.0) * 0.002;
    const auto& rows = p.CORRECTION_DATA.alignment.el;  // the kicks follow the fit rows
    table.param(rows[0], 5) = corner(j).KICK[0];
    table.param(rows[1], 5) = corner(j).KICK[1];
    const auto X = end_orbit();
    EXPECT_NEAR(X[0], 0.0, 1e-6) << j;
    EXPECT_NEAR(X[1], 0.0, 1e-9) << j;
    EXPECT_NE(corner(j).KICK[0], 0.0);
  }
  const auto& centre = p.CORRECTION_DATA.alignment.POLYGON_DIAGRAM_CENTRE;
  EXPECT_EQ(centre[0], 0.0f);
}

TEST_F(Study, Refusals) {
  EXPECT_EQ(ALIGN(p, 1, 1, 0, 0), 326);  // no steerers defined
  EXPECT_EQ(ALIGN(p, 2, 1, s1, s2), 328);  // no vertical misalignment
  EXPECT_EQ(ALIGN(p, 5, 1, 0, 0), 328);
  EXPECT_EQ(ALIGN(p, 0, 1, 0, 0), 328);
  ALIGN(p, 1, 0, s1, s2);
  EXPECT_EQ(ALIGN(p, 3, 1, 0, 0), 326);  // four steerers: the vertical ones are missing
  const int vertical = add(22, 0.0, 0.0, 1);
  VARUS(p);
  const int kept_order = c.CALC_ORDER;
  EXPECT_EQ(ALIGN(p, 1, 1, 0, vertical), 326);  // a vertical kick among the fit rows of plane 1
  EXPECT_EQ(table.param(s1, 5), 0.0);
  EXPECT_EQ(table.param(vertical, 5), 0.0);
  EXPECT_EQ(c.CALC_ORDER, kept_order);
}

TEST_F(Study, SteppingSetsOneCornerPointPerCallAndStartsAgain) {
  ALIGN(p, -5, 0, 0, 0);
  const int first = corner(1).SIGNS;
  EXPECT_EQ(table.param(h1, 4), first & 1 ? 1.0 : -1.0);
  EXPECT_EQ(table.param(h2, 5), first & 2 ? 0.002 : -0.002);
  EXPECT_NE(output().find(" x-Eckpunkt  1 von  2 wird gesetzt."), std::string::npos) << output();
  ALIGN(p, -5, 0, 0, 0);
  EXPECT_NE(output().find(" x-Eckpunkt  2 von  2 wird gesetzt."), std::string::npos);
  EXPECT_EQ(table.param(h1, 4), corner(2).SIGNS & 1 ? 1.0 : -1.0);
  ALIGN(p, -6, 0, 0, 0);
  ALIGN(p, -5, 0, 0, 0);
  EXPECT_EQ(table.param(h1, 4), first & 1 ? 1.0 : -1.0);
  ALIGN(p, -1, 0, 0, 0);
  EXPECT_EQ(table.coupling(h1), 103);
  ALIGN(p, -4, 0, 0, 0);
  EXPECT_EQ(table.coupling(h1), 0);
  EXPECT_EQ(table.param(h1, 4), 0.0);
}

// The misalignments set before a study or a stepping are the line's own: the study leaves them as
// it found them, and ALIGN −4 gives them back after the stepping has set corner points.
TEST_F(Study, TheMisalignmentsFoundBeforeComeBack) {
  table.param(h1, 4) = 0.3;
  table.param(h2, 5) = 5e-4;
  ALIGN(p, 1, 0, s1, s2);
  EXPECT_EQ(ALIGN(p, 1, 1, 0, 0), 1);
  EXPECT_EQ(table.param(h1, 4), 0.3);
  EXPECT_EQ(table.param(h2, 5), 5e-4);
  ALIGN(p, -5, 0, 0, 0);
  ALIGN(p, -5, 0, 0, 0);
  EXPECT_EQ(std::fabs(table.param(h1, 4)), 1.0);  // a corner point
  ALIGN(p, -4, 0, 0, 0);
  EXPECT_EQ(table.param(h1, 4), 0.3);
  EXPECT_EQ(table.param(h2, 5), 5e-4);
  EXPECT_EQ(table.param(h2, 4), 0.0);
  ALIGN(p, -3, 0, 0, 0);  // the corner lines for the protocol
  EXPECT_EQ(table.param(h1, 4), 0.3);
}

// Whatever ran before it (a study of either plane, the protocol lines, the stepping, or nothing),
// ALIGN −4 leaves the line with the misalignments the user set, and no fit-variable codes; in
// both builds.
struct MinusFour : Study {
  explicit MinusFour(BuildVariant variant = BuildVariant::Later) : Study(variant) {}
  void check() {
    const int v1 = misalignment(2, 0.5, 0.0);
    drift(500.0);
    const int w1 = add(22, 0.0, 0.0, 1), w2 = add(22, 0.0, 0.0, 1);
    drift(500.0);
    VARUS(p);
    ALIGN(p, 1, 0, s1, s2);
    ALIGN(p, 2, 0, w1, w2);
    struct Case {
      std::vector<std::array<int, 2>> before;  // mode, task of each ALIGN call before −4
      const char* what;
    };
    const Case cases[] = {
        {{{1, 1}}, "horizontal study"}, {{{2, 1}}, "vertical study"}, {{{-3, 0}}, "protocol lines"},
        {{{-5, 0}, {-5, 0}}, "stepping"}, {{{1, 1}, {-5, 0}, {-1, 0}}, "study, stepping, marks"}, {{}, "nothing"},
    };
    for (const Case& k : cases) {
      table.param(h1, 4) = 0.3, table.param(h1, 5) = 1e-4;
      table.param(h2, 4) = -0.2, table.param(h2, 5) = 0.0;
      table.param(v1, 4) = 0.4, table.param(v1, 5) = 0.0;
      for (const auto& [mode, task] : k.before) ALIGN(p, mode, task, 0, 0);
      ALIGN(p, -4, 0, 0, 0);
      EXPECT_EQ(table.param(h1, 4), 0.3) << k.what;
      EXPECT_EQ(table.param(h1, 5), 1e-4) << k.what;
      EXPECT_EQ(table.param(h2, 4), -0.2) << k.what;
      EXPECT_EQ(table.param(v1, 4), 0.4) << k.what;
      for (int e : {h1, h2, v1}) EXPECT_EQ(table.coupling(e), 0) << k.what;
    }
  }
};
struct MinusFourEarlier : MinusFour {
  MinusFourEarlier() : MinusFour(BuildVariant::Earlier) {}
};

TEST_F(MinusFour, GivesBackTheUsersMisalignmentsAfterEveryPath) { check(); }
TEST_F(MinusFourEarlier, GivesBackTheUsersMisalignmentsAfterEveryPath) { check(); }

TEST_F(Alignment, SteererHelpers) {
  const int face = add(7, 0.0, 1000.0);
  const int dipole = add(5, 10.0, 1200.0, 0, "BEND");
  const int kick = add(22, 0.0, 0.004, 1);
  const int d = drift(10.0);
  VARUS(p);
  EXPECT_NEAR(R2RAD(p, dipole), (1000.0 - 1200.0) / 1000.0 * 10.0 * std::acos(-1.0) / 180.0, 1e-15);
  EXPECT_EQ(R2RAD(p, face), R2RAD(p, dipole));
  EXPECT_EQ(R2RAD(p, kick), 0.004);
  EXPECT_EQ(R2RAD(p, d), 0.0);
  table.param(face, 5) = 1200.0;
  EXPECT_EQ(R2RAD(p, dipole), 0.0);
  EXPECT_EQ(NACHBAR(p, face), dipole);
  EXPECT_EQ(NACHBAR(p, kick), kick);
  SET_VAR(p, dipole);
  SET_VAR(p, kick);
  EXPECT_EQ(table.coupling(dipole), 8);
  EXPECT_EQ(table.coupling(kick), 1);

  ALIGN(p, 1, 0, face, 0);
  std::string name(20, '?');
  EXPECT_EQ(ALIGN_STEERER(p, 1, 1, name), 1);
  EXPECT_EQ(name, "BEND                ");
  EXPECT_EQ(ALIGN_STEERER(p, 1, 2, name), 1);
  EXPECT_EQ(name, "x-Steerer 2         ");
  std::string kept = "unchanged";
  EXPECT_EQ(ALIGN_STEERER(p, 3, 1, kept), 0);
  EXPECT_EQ(kept, "unchanged");
}

}  // namespace
}  // namespace tarvo::testing

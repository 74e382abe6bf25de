// Orbit bumps on a thin-lens FODO ring: a three-steerer bump reaches its amplitude, closes, and
// its kicks stand in the textbook ratios; definitions, deletions and the switch-off of bumps.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/orbit_bumps.h"
#include "ring/ring_line.h"

namespace tarvo::testing {
namespace {

struct Bumps : RingLine {
  int s1 = 0, s2 = 0, s3 = 0, point = 0;
  std::vector<int> monitors;  // at the end of every cell

  // Steerer 1 at the start of cell 2 (QF, βF), steerer 2 in the middle of the QD of cell 3 (βD),
  // steerer 3 at the start of cell 6 (βF); the bump point a monitor behind the QD of cell 2.
  Bumps() {
    for (int n = 1; n <= cells; ++n) {
      if (n == 2) s1 = add(21, 0.0, 0.0, 1, "S1");
      if (n == 6) s3 = add(21, 0.0, 0.0, 1, "S3");
      thin_quad(-1.0 / (2.0 * f));
      drift(L);
      if (n == 3) {
        thin_quad(1.0 / (2.0 * f));
        s2 = add(21, 0.0, 0.0, 1, "S2");
        thin_quad(1.0 / (2.0 * f));
      } else {
        thin_quad(1.0 / f);
      }
      if (n == 2) point = add(29, 0.0, 0.0, 0, "POINT");
      drift(L);
      thin_quad(-1.0 / (2.0 * f));
      monitors.push_back(add(29));
    }
    VARUS(p);
  }
  void args(std::initializer_list<double> values) {
    int k = 1;
    for (double v : values) p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k++)] = v;
  }
  int define(int n, int ort, int mode, int a, int b2, int c3) {
    args({double(n), double(ort - 1), double(mode), double(a - 1), double(b2 - 1), double(c3 - 1), 0.0});
    return DEFBUMP(p);
  }
};

TEST_F(Bumps, ThreeSteererBumpReachesItsAmplitudeAndClosesWithTextbookKicks) {
  ASSERT_EQ(define(1, point, 1, s1, s2, s3), 1);
  args({1.0, 5.0, 0.0});
  EXPECT_EQ(BUMPI(p), 0);
  EXPECT_NEAR(table.param(point, 4), 5.0, 1e-4) << output();
  for (int m = 6; m <= cells; ++m) EXPECT_LT(std::fabs(table.param(monitors[static_cast<std::size_t>(m - 1)], 4)), 1e-6) << m;

  const double betaF = beta_F(), betaD = 2.0 * L * (1.0 - std::sin(mu() / 2.0)) / std::sin(mu());
  const double psi21 = 1.5 * mu(), psi32 = 2.5 * mu(), psi31 = 4.0 * mu();
  const double t1 = table.param(s1, 5), t2 = table.param(s2, 5), t3 = table.param(s3, 5);
  ASSERT_NE(t1, 0.0);
  EXPECT_NEAR(t2 / t1, -std::sqrt(betaF / betaD) * std::sin(psi31) / std::sin(psi32), 1e-5);
  EXPECT_NEAR(t3 / t1, std::sqrt(betaF / betaF) * std::sin(psi21) / std::sin(psi32), 1e-5);
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{}));
  for (int e = 2; e <= table.count; ++e) EXPECT_LT(table.type(e), 753) << e;
  EXPECT_EQ(table.label(2).view().substr(0, 2), "  ");  // the ring is turned back
  EXPECT_EQ(table.type(s1), 21);
}

// The central ray through the line as the thin-lens optics moves it (drift x += L·x', thin
// quadrupole x' += k·x, steering kick x' += θ), from a ray of 0 at the start: position (mm) and
// angle (rad) at the entrance of element `at` (at the end of the line for 0).
std::pair<double, double> hand_orbit(const ElementTable& table, int at) {
  double x = 0.0, xp = 0.0;
  for (int e = 2; e <= table.count && e != at; ++e) {
    switch (table.type(e)) {
      case 2: x += table.param(e, 4) * xp; break;
      case 3: xp += table.param(e, 5) * x; break;
      case 21: xp += table.param(e, 5); break;
      default: break;
    }
  }
  return {x, xp};
}

// A point behind the second steerer: the closing steerers act there too, so height (or angle) and
// closure are fitted together; the kicks give the asked value at the point by the hand-made orbit
// and close the bump. A point behind the last steerer, where a closed bump has no amplitude, is
// refused with a message and leaves the steerers at 0.
TEST_F(Bumps, APointBehindTheSecondSteererGetsItsAmplitudeAndAPointOutsideIsRefused) {
  struct Case {
    int mode;
    double x, xp;
  };
  const int point4 = monitors[3];  // end of cell 4: between steerer 2 (cell 3) and steerer 3 (cell 6)
  for (const Case& k : {Case{1, 5.0, 0.0}, Case{2, 0.0, 4e-4}, Case{1, -2.5, 0.0}}) {
    ASSERT_EQ(define(1, point4, k.mode, s1, s2, s3), 1);
    args({1.0, k.x, k.xp});
    BUMPI(p);
    const auto [x, xp] = hand_orbit(table, point4);
    if (k.mode == 1) EXPECT_NEAR(x, k.x, 1e-6) << output();
    if (k.mode == 2) EXPECT_NEAR(xp, k.xp, 1e-9) << output();
    const auto [xe, xpe] = hand_orbit(table, 0);
    EXPECT_NEAR(xe, 0.0, 1e-6);
    EXPECT_NEAR(xpe, 0.0, 1e-9);
    EXPECT_NE(table.param(s3, 5), 0.0);
  }
  const std::size_t before = output().size();
  ASSERT_EQ(define(1, monitors[6], 1, s1, s2, s3), 1);
  args({1.0, 5.0, 0.0});
  BUMPI(p);
  EXPECT_NE(output().find("Bumps gehen mit diesen Steerern nicht; nicht gefittet", before), std::string::npos) << output().substr(before);
  for (int s : {s1, s2, s3}) EXPECT_EQ(table.param(s, 5), 0.0) << s;
}

TEST_F(Bumps, DefinitionsDeletionsAndSwitchingOff) {
  EXPECT_EQ(define(2, point, 7, s1, s2, s3), 0);  // mode outside 1..6
  EXPECT_EQ(p.BUMP_TABLE.bumps[2].BMODE, 0);
  EXPECT_EQ(define(2, point, 1, s1, monitors[0], s3), 0);  // a monitor is no steerer
  EXPECT_EQ(p.BUMP_TABLE.bumps[2].BMODE, 0);
  ASSERT_EQ(define(1, point, 1, s1, s2, s3), 1);
  EXPECT_EQ(p.BUMP_TABLE.steerer_count, 3);
  args({1.0, 2.0, 0.0});
  BUMPI(p);
  const double t1 = table.param(s1, 5);
  args({-1.0});
  BUMPI(p);
  EXPECT_EQ(p.BUMP_TABLE.bumps[1].BMODE, -1);
  BUMPI(p);
  EXPECT_EQ(p.BUMP_TABLE.bumps[1].BMODE, 1);  // twice: the bump is back unchanged
  EXPECT_EQ(table.param(s1, 5), t1);

  // A compensating bump is announced, its umlaut converted once for the terminal.
  ASSERT_EQ(define(3, point, 4, s1, s2, s3), 3);
  args({3.0, 1.0, 0.0});
  BUMPI(p);
  EXPECT_NE(output().find(" --- kompensierender Bump mode=  4; später ---"), std::string::npos) << output();
  args({-3.0});
  DEFBUMP(p);

  args({-1.0});
  EXPECT_EQ(DEFBUMP(p), -1);
  EXPECT_EQ(p.BUMP_TABLE.steerer_count, 0);
  table.param(s1, 5) = 3e-5;  // the user's own setting of a former bump steerer
  args({0.0, 0.0, 0.0});
  BUMPI(p);
  EXPECT_EQ(table.param(s1, 5), 3e-5);
}

}  // namespace
}  // namespace tarvo::testing

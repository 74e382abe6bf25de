// Orbit bumps on a thin-lens FODO ring: a three-steerer bump reaches its amplitude, closes, and
// its kicks stand in the textbook ratios; definitions, deletions and the switch-off of bumps.
#include <gtest/gtest.h>

#include <array>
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
  int s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, point = 0;
  std::vector<int> monitors;  // at the end of every cell

  // Steerer 1 at the start of cell 2 (QF, βF), steerer 2 in the middle of the QD of cell 3 (βD),
  // steerer 3 at the start of cell 6 (βF), steerers 4 and 5 at the starts of cells 7 and 8; the
  // bump point a monitor behind the QD of cell 2.
  explicit Bumps(BuildVariant variant = BuildVariant::Later) : RingLine(variant) {
    for (int n = 1; n <= cells; ++n) {
      if (n == 2) s1 = add(21, 0.0, 0.0, 1, "S1");
      if (n == 6) s3 = add(21, 0.0, 0.0, 1, "S3");
      if (n == 7) s4 = add(21, 0.0, 0.0, 1, "S4");
      if (n == 8) s5 = add(21, 0.0, 0.0, 1, "S5");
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
  // Steerers as table indices; 1 gives none.
  int define(int n, int ort, int mode, int a, int b2, int c3, int d4 = 1) {
    args({double(n), double(ort - 1), double(mode), double(a - 1), double(b2 - 1), double(c3 - 1), double(d4 - 1)});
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

// Steerers that cannot make the bump: a closing steerer named twice (the closure then has one
// steerer for two coordinates), too few steerers, a point right behind the first steerer (its kick
// has no lever there). Each is refused with the message; the bump keeps what it had (the listing
// says 0 mm) and the orbit, tracked by hand, is that of the other bump alone: height at the point
// and closed behind the last steerer. Four distinct steerers make a bump of height and angle,
// added to the other one; a point with one steerer in front of it cannot have both. In both builds.
struct RefusedBumps : Bumps {
  explicit RefusedBumps(BuildVariant variant = BuildVariant::Later) : Bumps(variant) {}
  void check() {
    ASSERT_EQ(define(2, point, 1, s1, s2, s3), 2);
    args({2.0, 2.0, 0.0});
    BUMPI(p);
    const auto [x2, xp2] = hand_orbit(table, point);
    ASSERT_NEAR(x2, 2.0, 1e-4) << output();
    const std::vector<double> kicks{table.param(s1, 5), table.param(s2, 5), table.param(s3, 5), table.param(s4, 5)};

    struct Case {
      int mode, ort, a, b2, c3, d4;
      const char* what;
    };
    const Case refused[] = {
        {1, point, s1, s3, s3, 1, "closing steerer twice"},
        {3, point, s1, s2, s3, s3, "closing steerer twice, height and angle"},
        {1, point, s1, s2, 1, 1, "two steerers"},
        {1, s1 + 1, s1, s2, s3, 1, "point right behind the first steerer"},
        {3, point, s1, s2, s3, s4, "height and angle with one steerer in front of the point"},
    };
    for (const Case& k : refused) {
      ASSERT_EQ(define(1, k.ort, k.mode, k.a, k.b2, k.c3, k.d4), 1) << k.what;
      const std::size_t before = output().size();
      args({1.0, 1.0, 1e-4});
      BUMPI(p);
      const std::string out = output().substr(before);
      EXPECT_NE(out.find("Bumps gehen mit diesen Steerern nicht; nicht gefittet"), std::string::npos) << k.what << out;
      EXPECT_NE(out.find(" x=  0.000 mm"), std::string::npos) << k.what << out;
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.param(std::array{s1, s2, s3, s4}[static_cast<std::size_t>(i)], 5), kicks[static_cast<std::size_t>(i)]) << k.what;
      EXPECT_NEAR(hand_orbit(table, point).first, 2.0, 1e-4) << k.what;
      EXPECT_NEAR(hand_orbit(table, 0).first, 0.0, 1e-6) << k.what;
    }

    // Height and angle behind the second steerer, closed by the third and the fourth.
    const int point4 = monitors[3];
    const auto [x4, xp4] = hand_orbit(table, point4);
    ASSERT_EQ(define(1, point4, 3, s1, s2, s3, s4), 1);
    args({1.0, 1.0, 1e-4});
    BUMPI(p);
    const auto [x, xp] = hand_orbit(table, point4);
    EXPECT_NEAR(x, x4 + 1.0, 1e-4) << output();
    EXPECT_NEAR(xp, xp4 + 1e-4, 1e-7);
    const auto [xe, xpe] = hand_orbit(table, 0);
    EXPECT_NEAR(xe, 0.0, 1e-5);
    EXPECT_NEAR(xpe, 0.0, 1e-8);
  }
};
struct RefusedBumpsEarlier : RefusedBumps {
  RefusedBumpsEarlier() : RefusedBumps(BuildVariant::Earlier) {}
};

TEST_F(RefusedBumps, ASteererNamedTwiceTooFewOrWithoutLeverAreRefusedAndTheOtherBumpStays) { check(); }
TEST_F(RefusedBumpsEarlier, ASteererNamedTwiceTooFewOrWithoutLeverAreRefusedAndTheOtherBumpStays) { check(); }

TEST_F(Bumps, TheListingLineOfABumpOfModeThreeKeepsBothValues) {
  // Mode 3 sets place and angle with four steerers; its line names the place, the mode, the four
  // steerers and both values within the 100 columns of the command window.
  // Two steerers before the monitor at the end of cell 4, two behind it.
  table.label(monitors[3]) = "M4";
  ASSERT_EQ(define(1, monitors[3], 3, s1, s2, s3, s4), 1);
  args({1.0, 1.0, 0.0});
  BUMPI(p);
  const std::string out = output();
  const std::size_t at = out.find("  1) Ort=M4       Mode= 3 Steerer: S1       S2       S3       S4");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at, out.find('\n', at) - at);
  EXPECT_LE(line.size(), 100u) << line;
  EXPECT_NE(line.find(" x=  1.000 mm  x'="), std::string::npos) << out;
  EXPECT_EQ(line.substr(line.size() - 5), " mrad") << line;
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

// Two bumps that share a steerer: bump 1 (S1, S2, S3) of 3 mm at the point, bump 2 (S3, S4, S5)
// of -2 mm behind S3. Deleting bump 2 takes its whole share off S3, S4 and S5, so that the next
// BUMP leaves the orbit of bump 1 alone: 3 mm at the point, as listed, and closed behind S3 (the
// orbit tracked by hand). Switching bump 1 off takes its kicks off, switching it on puts them back.
TEST_F(Bumps, DeletingOrSwitchingOffABumpTakesItsWholeShareOffSharedSteerers) {
  const int point2 = monitors[5];  // end of cell 6: behind S3, in front of S4
  ASSERT_EQ(define(1, point, 1, s1, s2, s3), 1);
  ASSERT_EQ(define(2, point2, 1, s3, s4, s5), 2);
  args({1.0, 3.0, 0.0});
  BUMPI(p);
  args({2.0, -2.0, 0.0});
  BUMPI(p);
  ASSERT_NEAR(hand_orbit(table, point).first, 3.0, 1e-4) << output();
  ASSERT_NEAR(hand_orbit(table, point2).first, -2.0, 1e-4) << output();
  ASSERT_NE(table.param(s4, 5), 0.0);

  args({-2.0});
  EXPECT_EQ(DEFBUMP(p), -2);
  EXPECT_EQ(table.param(s4, 5), 0.0);
  EXPECT_EQ(table.param(s5, 5), 0.0);
  args({0.0, 0.0, 0.0});
  const std::size_t before = output().size();
  BUMPI(p);
  EXPECT_NE(output().find(" x=  3.000 mm", before), std::string::npos) << output().substr(before);
  EXPECT_NEAR(hand_orbit(table, point).first, 3.0, 1e-4);
  for (int at : {s4, point2, 0}) {
    const auto [x, xp] = hand_orbit(table, at);
    EXPECT_NEAR(x, 0.0, 1e-6) << at;
    EXPECT_NEAR(xp, 0.0, 1e-9) << at;
  }
  EXPECT_EQ(table.param(s4, 5), 0.0);
  EXPECT_EQ(table.param(s5, 5), 0.0);

  const std::array<double, 3> kicks{table.param(s1, 5), table.param(s2, 5), table.param(s3, 5)};
  args({-1.0});
  BUMPI(p);
  EXPECT_NE(output().find("Bump  1 ausgeschaltet"), std::string::npos) << output();
  for (int s : {s1, s2, s3}) EXPECT_NEAR(table.param(s, 5), 0.0, 1e-15) << s;
  EXPECT_NEAR(hand_orbit(table, point).first, 0.0, 1e-9);
  args({-1.0});
  BUMPI(p);
  EXPECT_NEAR(hand_orbit(table, point).first, 3.0, 1e-4);
  EXPECT_NEAR(table.param(s3, 5), kicks[2], 1e-15);
  for (const double n : {-5.0, 5.0}) {
    const std::size_t before_n = output().size();
    args({n, 1.0, 0.0});
    BUMPI(p);
    EXPECT_NE(output().find("Bump  5 ist nicht definiert", before_n), std::string::npos) << output().substr(before_n);
    EXPECT_EQ(output().find("kompensierender", before_n), std::string::npos) << output().substr(before_n);
  }
}

}  // namespace
}  // namespace tarvo::testing

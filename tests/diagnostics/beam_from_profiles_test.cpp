// The beam from profiles: widths computed through the line from a known ellipse give that ellipse
// and emittance back (three stations, both signs of P1 − P0; two stations with the present
// emittance), and measured positions give the start ray, also behind a kick and with dp/p ≠ 0.
#include <gtest/gtest.h>

#include <cmath>

#include "diagnostics/beam_from_profiles.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

// The 2x2 transfer of a drift L then a thin lens of focal length f (f = 0: none).
struct M2 {
  double a = 1, b = 0, c = 0, d = 1;
  M2 then(const M2& n) const { return {n.a * a + n.b * c, n.a * b + n.b * d, n.c * a + n.d * c, n.c * b + n.d * d}; }
};
M2 drift2(double L) { return {1, L, 0, 1}; }
M2 lens2(double f) { return {1, 0, -1 / f, 1}; }

// σ11 at the end of M for the start ellipse (s11, s12, ε² in mm² rad²).
double sigma11(const M2& M, double s11, double s12, double eps2) {
  const double s22 = (s12 * s12 + eps2) / s11;
  return M.a * M.a * s11 + 2 * M.a * M.b * s12 + M.b * M.b * s22;
}

struct Profiles : OpticsLine {
  // The true beam at the first grid (element 2, so that the start beam is the beam there).
  static constexpr double s11 = 4.0, s12 = -1.5e-3, eps = 2e-3;  // mm², mm·rad, mm·rad
  int A = 0, B = 0, C = 0;

  void build(double f) {  // f = 0: drifts only (P1 > P0); f = 300 mm: P1 < P0
    c.CALC_DIMENSION = 4;
    A = add(29);
    add(30);
    drift(1000.0);
    B = add(29);
    add(30);
    if (f != 0.0) add(3, 0.0, -1.0 / f);
    drift(1000.0);
    C = add(29);
    add(30);
    VARUS(p);
    M2 toB = drift2(1000.0), toC = toB;
    if (f != 0.0) toC = toC.then(lens2(f));
    toC = toC.then(drift2(1000.0));
    for (int plane = 0; plane < 2; ++plane) {
      table.param(A + plane, 6) = std::sqrt(s11);
      table.param(B + plane, 6) = std::sqrt(sigma11(toB, s11, s12, eps * eps));
      table.param(C + plane, 6) = std::sqrt(sigma11(toC, s11, s12, eps * eps));
    }
    start_beam(5.0, 5.0, 1.0, 1.0);  // some other beam
  }
};

TEST_F(Profiles, ThreeStationsRecoverTheEllipseForBothOrientationsOfTheOptics) {
  for (double f : {0.0, 300.0}) {
    SCOPED_TRACE(f);
    build(f);
    EXPECT_EQ(EMMY_3(p, C, A, B, 1, 0), 0);  // stations in any order
    EXPECT_NEAR(b.horizontal_emittance, 1000.0 * eps, 1e-6);
    EXPECT_NEAR(b.S(1, 1), s11, 1e-9);
    EXPECT_NEAR(b.S(1, 2), s12, 1e-10);
    EXPECT_EQ(b.vertical_emittance, 5.0);  // the plane left alone
    table.count = 1;
  }
}

TEST_F(Profiles, TwoStationsWithThePresentEmittanceAndTheirRefusals) {
  build(0.0);
  b.horizontal_emittance = 1000.0 * eps;
  b.S(1, 7) = 3.0;
  b.S(2, 7) = -1e-3;  // nearer the true orientation than the other solution
  EKEL(p);
  EKEL_START(p);
  EXPECT_EQ(EMMY_2(p, A, B, 1, 0), 0);
  EXPECT_NEAR(b.S(1, 1), s11, 1e-9);
  EXPECT_NEAR(b.S(1, 2), s12, 1e-10);
  const double other = b.S(1, 2);
  EXPECT_EQ(EMMY_2(p, B, A, 2, 0), 0);  // reversed order: choice 2 is the same solution
  EXPECT_NEAR(b.S(1, 2), other, 1e-10);

  table.param(B, 6) = 0.1;  // narrower than any ellipse of this emittance allows
  EXPECT_EQ(EMMY_2(p, A, B, 1, 0), 304);
  EXPECT_LT(b.horizontal_emittance, 1000.0 * eps);

  EXPECT_EQ(EMMY_2(p, A, A, 1, 0), 278);
  EXPECT_EQ(EMMY_2(p, A, B, 3, 0), 278);
  EXPECT_EQ(EMMY_3(p, A, B, A + 2, 1, 0), 270);  // a drift is no grid
  table.param(B, 6) = 100.0;  // a width no positive emittance reaches
  EXPECT_EQ(EMMY_3(p, A, B, C, 1, 0), 319);
}

TEST_F(Profiles, MeasuredPositionsGiveTheStartRayBehindAKickWithMomentumOffset) {
  c.CALC_DIMENSION = 6;
  add(21, 0.0, 2e-4, 1);  // an upstream steering kick
  dipole(10.0, 5000.0);
  drift(500.0);
  const int h1 = add(29), v1 = add(30);
  add(3, 0.0, -1.0 / 2000.0);
  drift(1500.0);
  const int h2 = add(29), v2 = add(30);
  drift(100.0);
  VARUS(p);
  const std::array<double, 6> truth = {1.2, -3e-4, -0.7, 5e-4, 0.0, 2e-3};
  b.start_trajectory = truth;
  run();
  for (int e : {h1, v1, h2, v2}) table.param(e, 7) = table.param(e, 4);
  b.start_trajectory = {0, 0, 0, 0, 0, 2e-3};
  EXPECT_EQ(EMMY_P(p, v2, h1), 0);  // a vertical grid names its station as well
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b.start_trajectory[static_cast<std::size_t>(i)], truth[static_cast<std::size_t>(i)], 1e-9) << i;
  EXPECT_NE(output().find(" emmy_p - mel,nel="), std::string::npos);
  EXPECT_EQ(EMMY_P(p, h1, h1 - 1), 1);
}

}  // namespace
}  // namespace tarvo::testing

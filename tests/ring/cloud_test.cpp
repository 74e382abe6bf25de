// The particle-cloud store, the generator and the phase mixing.
#include <gtest/gtest.h>

#include <cmath>

#include "interp/small_utilities.h"
#include "ring/cloud_allocation.h"
#include "ring/cloud_generator.h"
#include "ring/cloud_mixing.h"
#include "ring/ring_line.h"

namespace tarvo::testing {
namespace {

struct Clouds : RingLine {
  CloudStore& s = p.CLOUD_STORE;
  // A start ellipse of β = 2000 mm, program alpha 0.8 (σ12 = α·ε/1000) and ε = 10 in x, 5 in y.
  void ellipse(const std::array<double, 6>& ray = {}) {
    b.horizontal_emittance = 10.0;
    b.vertical_emittance = 5.0;
    for (int u : {1, 3}) {
      const double e = u == 1 ? 10.0 : 5.0, beta = 2000.0, alpha = 0.8;
      b.S(u, 7) = beta * e / 1000.0;
      b.S(u + 1, 7) = alpha * e / 1000.0;
      b.S(u, u) = beta * e / 1000.0;
      b.S(u, u + 1) = b.S(u + 1, u) = alpha * e / 1000.0;
      b.S(u + 1, u + 1) = (1.0 + alpha * alpha) / beta * e / 1000.0;
    }
    b.start_trajectory = ray;
  }
};

TEST_F(Clouds, FreshStoreAppendAndEmptying) {
  EXPECT_EQ(REGENGOTT(p, 5, 0), 5);
  for (const auto& c : s.clouds) EXPECT_EQ(c.size(), 8u);
  s.at(1, 3).x[0] = 7.0;
  s.at(3, 2).x[1] = 9.0;  // the saved cloud
  EXPECT_EQ(REGENGOTT(p, 5, 0), 5);
  EXPECT_EQ(s.at(1, 3).x[0], 7.0);
  EXPECT_EQ(REGENGOTT(p, 0, 0), 5);
  EXPECT_EQ(REGENGOTT(p, 3, 1), 8);
  for (const auto& c : s.clouds) EXPECT_EQ(c.size(), 11u);
  EXPECT_EQ(s.at(1, 3).x[0], 7.0);
  EXPECT_EQ(s.at(3, 2).x[1], 9.0);  // the append keeps cloud 3
  EXPECT_EQ(REGENGOTT(p, -1, 1), 8);
  EXPECT_EQ(REGENGOTT(p, -1, 0), 0);
  EXPECT_EQ(s.count, 0);
  EXPECT_EQ(REGENGOTT(p, 2000000000, 0), 0);
  EXPECT_NE(s.allocation_status, 0);
}

TEST_F(Clouds, SeededUniformCloudRepeatsAndLiesInTheEllipse) {
  ellipse({1.0, 0.002, 0.0, 0.0, 0.0, 0.0});
  PUNGEN_WO(p, 5, 100, 12, 2, 5.0);
  ASSERT_EQ(s.count, 100);
  std::vector<CloudParticle> first(s.clouds[0].begin(), s.clouds[0].begin() + 101);
  PUNGEN_WO(p, 5, 100, 12, 2, 5.0);
  for (int r = 0; r <= 100; ++r) EXPECT_EQ(s.at(1, r).x, first[static_cast<std::size_t>(r)].x);
  // Inside the ellipse: (σ22·u² − 2σ12·u·u' + σ11·u'²)/ε² ≤ 1 around the start ray.
  const double e = 10.0e-3, det = b.S(1, 1) * b.S(2, 2) - b.S(1, 2) * b.S(1, 2);
  for (int r = 1; r <= 100; ++r) {
    const double u = s.at(1, r).x[0] - 1.0, v = s.at(1, r).x[1] - 0.002;
    EXPECT_LE((b.S(2, 2) * u * u - 2 * b.S(1, 2) * u * v + b.S(1, 1) * v * v) / det, 1.0 + 1e-9);
    EXPECT_EQ(s.at(1, r).charge_state, b.reference_record[PR_CHARGE]);
  }
  (void)e;
  PUNGEN_WO(p, 0, 100, 12, 2, 0.0);  // the sequence runs on: another cloud
  EXPECT_NE(s.at(1, 1).x, first[1].x);
  EXPECT_NE(output().find(" Wolke (  100) erzeugt: Z="), std::string::npos) << output();
}

TEST_F(Clouds, FanAndGridAndRefusedPairs) {
  ellipse();
  PUNGEN_WO(p, 0, 10, 34, 6, 3.0);
  EXPECT_EQ(s.count, 9);
  PUNGEN_WO(p, 0, 10, 1234, 3, 30.0);
  EXPECT_NE(output().find("Koordinatenpaar"), std::string::npos);
  EXPECT_EQ(s.count, 9);
  PUNGEN_WO(p, 0, 6, 12, 11, 0.0);  // the parallelogram's outline
  EXPECT_NEAR(s.at(1, 5).x[0], 0.0, 1e-12);
  EXPECT_NEAR(s.at(1, 6).x[0], -std::sqrt(b.S(1, 1)), 1e-12);
}

// Requests that would divide by zero: distributions 3 and 6 with the four-dimensional codes and
// the four-dimensional or ring distributions on an ellipse without width are refused with a line
// and leave the cloud; a line of one point and a fan of one particle need no step.
TEST_F(Clouds, DegenerateRequestsAreRefusedOrNeedNoStep) {
  ellipse({1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  PUNGEN_WO(p, 0, 10, 12, 0, 0.0);
  ASSERT_EQ(s.count, 10);
  struct Case {
    int planes, dist;
    double param;
    const char* line;
  };
  const Case refused[] = {{123400, 6, 3.0, "Koordinatenpaar"}, {1234, 3, 30.0, "Koordinatenpaar"},
                          {1234, 2, 0.0, "keine Breite"},      {123400, 1, 0.0, "keine Breite"},
                          {1234, 4, 1.0, "keine Breite"}};
  b.S(3, 3) = 0.0;  // no vertical width
  for (const Case& k : refused) {
    SCOPED_TRACE(k.dist);
    const std::size_t before = output().size();
    PUNGEN_WO(p, 0, 20, k.planes, k.dist, k.param);
    EXPECT_NE(output().find(k.line, before), std::string::npos) << output().substr(before);
    EXPECT_EQ(s.count, 10) << "the cloud is kept";
  }

  ellipse({1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  PUNGEN_WO(p, 0, 4, 1234, 4, 1.0);  // with width: a ring of four on the start ellipse's x–y outline
  ASSERT_EQ(s.count, 4);
  EXPECT_NEAR(s.at(1, 1).x[0], 1.0 + std::sqrt(b.S(1, 1)), 1e-12);
  EXPECT_NEAR(s.at(1, 1).x[1], b.S(1, 2) / std::sqrt(b.S(1, 1)), 1e-12);
  EXPECT_NEAR(s.at(1, 2).x[2], std::sqrt(b.S(3, 3)), 1e-12);

  PUNGEN_WO(p, 0, 1, 12, 3, 0.0);  // a line of one point: the point −P, here x = V − √σ11
  ASSERT_EQ(s.count, 1);
  EXPECT_NEAR(s.at(1, 1).x[0], 1.0 - std::sqrt(b.S(1, 1)), 1e-12);

  build();
  b.S(6, 6) = 1e-6;  // dp/p spread 0.001
  PUNGEN_WO(p, 0, 1, 0, 7, 0.0);  // a fan of one particle: on the closed orbit of dp/p = 0
  ASSERT_EQ(s.count, 1);
  EXPECT_EQ(s.at(1, 1).x[5], 0.0);
  PUNGEN_WO(p, 0, 10, 0, 7, 0.0);  // 11 particles: dp/p = 0, s .. 5s, −s .. −5s with s = 0.001/5
  ASSERT_EQ(s.count, 11);
  for (int r = 1; r <= 11; ++r) {
    const double expected = r <= 6 ? (r - 1) * 0.0002 : -(r - 6) * 0.0002;
    EXPECT_NEAR(s.at(1, r).x[5], expected, 1e-15) << r;
    EXPECT_TRUE(std::isfinite(s.at(1, r).x[0])) << r;
  }
}

// The Courant–Snyder invariant of a particle about the start ray V with respect to the start ellipse.
double invariant(const Program& p, const CloudParticle& q, int u) {
  const BeamState& b = p.BEAM_STATE;
  const double s11 = b.S(u, 7), s12 = b.S(u + 1, 7);
  const double e = (u == 1 ? b.horizontal_emittance : b.vertical_emittance) / 1000.0;
  const double beta = s11 / e, alpha = -s12 / e, gamma = (1 + alpha * alpha) / beta;
  const double x = q.x[static_cast<std::size_t>(u - 1)] - b.start_trajectory[static_cast<std::size_t>(u - 1)];
  const double xp = q.x[static_cast<std::size_t>(u)] - b.start_trajectory[static_cast<std::size_t>(u)];
  return gamma * x * x + 2 * alpha * x * xp + beta * xp * xp;
}

TEST_F(Clouds, PhaseMixingKeepsEachInvariantAboutTheStartRay) {
  ellipse({2.0, 0.001, -1.0, 0.0005, 0.0, 0.0});
  PUNGEN_WO(p, 7, 50, 1234, 2, 7.0);
  std::vector<std::array<double, 2>> before;
  for (int r = 1; r <= 50; ++r) before.push_back({invariant(p, s.at(1, r), 1), invariant(p, s.at(1, r), 3)});
  const auto x1 = s.at(1, 1).x;
  SYNC_MIX(p);
  EXPECT_NE(s.at(1, 1).x[0], x1[0]);
  // The mixing works with the single-precision 0.001 in its scale: equal to a few parts in 10⁸.
  for (int r = 1; r <= 50; ++r) {
    const auto& I = before[static_cast<std::size_t>(r - 1)];
    EXPECT_NEAR(invariant(p, s.at(1, r), 1), I[0], 1e-6 * I[0]);
    EXPECT_NEAR(invariant(p, s.at(1, r), 3), I[1], 1e-6 * I[1]);
  }
  b.S(1, 7) = 0.0;  // no horizontal ellipse: that plane stays as it is
  const auto y = s.at(1, 2).x;
  SYNC_MIX(p);
  EXPECT_EQ(s.at(1, 2).x[0], y[0]);
  EXPECT_NE(s.at(1, 2).x[2], y[2]);
  EXPECT_NE(output().find(" +++ Fehler: Ebene 1 bleibt ungemischt"), std::string::npos);
  b.vertical_emittance = -5.0;  // ε/σ11 < 0: the vertical plane stays as well
  const auto z = s.at(1, 3).x;
  SYNC_MIX(p);
  EXPECT_EQ(s.at(1, 3).x, z);
  EXPECT_NE(output().find(" +++ Fehler: Ebene 2 bleibt ungemischt"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::testing

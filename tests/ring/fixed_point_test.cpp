// Fixed points, separatrix and dynamic aperture of the Hénon ring against the textbook resonance
// Hamiltonian; turn-by-turn tracking into particle sets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "model/phase_display.h"
#include "ring/dynamic_aperture.h"
#include "ring/fixed_points.h"
#include "ring/particle_sets.h"
#include "ring_line.h"
#include "ring/particle_set_area.h"

namespace tarvo {
namespace {

using testing::HenonRing;
using testing::PI;

struct FixedPoints : HenonRing {
  ParticleSetArea area{p.RESULT_BUFFER};
  FixedPoints() { RPMOD_PLANES(p, 1, 1, 0); }  // x, x', y, y' displayed

  // Header slot of set number n (from 1).
  int set_slot(int n) {
    int s = 1;
    for (int k = 1; k < n; ++k) {
      const auto h = area.header(s);
      s += 4 + h[0] * h[4];
    }
    return s;
  }
};

TEST_F(FixedPoints, UnstableFixedPointsLieOnTheResonanceTriangle) {
  b.start_trajectory = {0.95 * fixed_point_radius() * std::sqrt(beta), 0.0, 0.0, 0.0, 0.0, 0.0};
  int status = 0;
  FIXPU(p, 100, 100, status);
  ASSERT_EQ(status, 0) << "unstable";

  const auto images = area.header(1);
  EXPECT_EQ(images[2], 2) << "kind FIXPUNKT";
  ASSERT_EQ(images[0], 3);
  EXPECT_EQ(images[4], 4);
  const double r = fixed_point_radius();
  std::array<double, 3> angle{};
  for (int i = 0; i < 3; ++i) {
    const double x = area.value(5 + 4 * i), xp = area.value(6 + 4 * i);
    EXPECT_NEAR(radius(x, xp), r, 0.05 * r) << "image " << i;
    EXPECT_EQ(area.value(7 + 4 * i), 0.0f) << "y stays 0";
    angle[static_cast<std::size_t>(i)] = std::atan2(xp * std::sqrt(beta), x / std::sqrt(beta));
  }
  // The three images are the corners of the triangle, 120° apart.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const double d = std::remainder(angle[static_cast<std::size_t>(i)] - angle[static_cast<std::size_t>(j)], 2.0 * PI);
      EXPECT_NEAR(std::fabs(d), 2.0 * PI / 3.0, 0.1);
    }
  // Two separatrix arms follow, each running away from the fixed point.
  for (int n = 2; n <= 3; ++n) {
    const auto h = area.header(set_slot(n));
    EXPECT_EQ(h[2], 3) << "kind SEPARATR";
    EXPECT_GT(h[0], 10);
  }
  EXPECT_EQ(area.fill(), set_slot(4));

  // The separatrix area from the fixed point.
  p.RING_STATE.fixi.fixed_point = {area.value(5), area.value(6), area.value(7), area.value(8), 0.0f, 0.0f};
  const double expected = 3.0 * std::sqrt(3.0) * std::pow(4.0 * PI * delta / S(), 2);
  EXPECT_NEAR(SEPARATRIXFLECHE(p) * PI, expected, 0.05 * expected);
}

TEST_F(FixedPoints, StableOrbitGivesOnlyTheImagesAndMissingOrbitLeavesTheStoreAlone) {
  k = 0.0;
  p.ELEMENT_TABLE.param(3, 5) = 0.0;
  int status = 0;
  FIXPU(p, 100, 100, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(area.header(1)[0], 3);
  EXPECT_EQ(area.fill(), 1 + 4 + 3 * 4) << "no arms";

  // A unit turn has no closed orbit to solve for.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 7; ++j) p.EXTERNAL_MATRICES.at(1, i, j) = i == j ? 1.0 : 0.0;
  FIXPU(p, 100, 100, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(area.fill(), 1 + 4 + 3 * 4);
}

// A turn that reflects and stretches both planes (eigenvalues −e^±a, a = 0.2 in x and 0.4 in y)
// and a steering kick for an orbit off the axis: no eigenvalue exceeds 1, and the last eigenvector
// is the vertical one, which a horizontal fixed point does not follow. The arms then follow the
// first eigenvector whose real eigenvalue lies outside the unit circle: the growing horizontal one,
// x' − x'0 = (x − x0)/β.
TEST_F(FixedPoints, ArmsFollowTheGrowingRealEigenvectorWhenNoneExceedsOne) {
  ExternalMatrices& m = p.EXTERNAL_MATRICES;
  const double ax = 0.2, ay = 0.4;
  m.at(1, 1, 1) = m.at(1, 2, 2) = -std::cosh(ax);
  m.at(1, 1, 2) = -beta * std::sinh(ax);
  m.at(1, 2, 1) = -std::sinh(ax) / beta;
  m.at(1, 3, 3) = m.at(1, 4, 4) = -std::cosh(ay);
  m.at(1, 3, 4) = -beta_y * std::sinh(ay);
  m.at(1, 4, 3) = -std::sinh(ay) / beta_y;
  table.subtype(3) = 1;  // the multipole becomes a steering kick of 1e-4
  table.param(3, 5) = 1e-4;
  c.PERIOD_COUNT = 1;
  int status = 0;
  FIXPU(p, 10, 10, status);
  ASSERT_EQ(status, 0);
  const auto images = area.header(1);
  ASSERT_EQ(images[0], 1);
  const double x0 = area.value(5), xp0 = area.value(6);
  ASSERT_NE(x0, 0.0);
  for (int n = 2; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const int S = set_slot(n);
    const auto h = area.header(S);
    EXPECT_EQ(h[2], 3) << "kind SEPARATR";
    ASSERT_GE(h[0], 2);
    for (int i = 0; i < 2; ++i) {
      const double x = area.value(S + 4 + 4 * i), xp = area.value(S + 5 + 4 * i);
      EXPECT_NEAR((xp - xp0) * beta / (x - x0), 1.0, 1e-3) << i;
      EXPECT_EQ(area.value(S + 6 + 4 * i), 0.0f) << "y stays 0";
    }
  }
}

TEST_F(FixedPoints, TurnByTurnSetsAndTheirTransformation) {
  c.PERIOD_COUNT = 1;
  b.start_trajectory = {1.0, 0.0, 0.5, 0.0, 0.0, 0.0};
  VAZIZA(p, 0, 10, 1);
  EXPECT_EQ(area.header(1), (std::array<int, 8>{10, 1, 1, 0, 4, 130, 0, 0}));
  EXPECT_EQ(area.fill(), 45);
  EXPECT_TRUE(area.tagged());
  EXPECT_FLOAT_EQ(area.value(41), static_cast<float>(b.start_trajectory[0])) << "the start ray is left at the last point";

  VAZIZA(p, 1, 0, 1);
  EXPECT_EQ(area.header(45)[0], 0) << "an appended empty set";
  EXPECT_EQ(area.fill(), 49);
  EXPECT_EQ(c.PERIOD_COUNT, 1);

  // TRAHAM carries every point one turn on: point 1 becomes point 2 of the orbit.
  const float second_x = area.value(9), second_xp = area.value(10);
  TRAHAM(p, 1);
  EXPECT_FLOAT_EQ(area.value(5), second_x);
  EXPECT_FLOAT_EQ(area.value(6), second_xp);
  EXPECT_EQ(area.header(1)[3], 1) << "periods of the last transformation";
}

TEST_F(FixedPoints, DynamicApertureLiesBetweenTheInscribedAndTheCircumscribedCircle) {
  // Twelve points on a circle of 5 mm (normalised 0.05) around the origin.
  PUNGEN(p, 0, 1, 2, 7, 12, 1, 0.0f, 0.0f, 5.0f, 0.0f);
  ASSERT_EQ(PURZEL(p), 12);
  // Near the unstable fixed points a particle outside the separatrix grows by only about 6 % per
  // three turns at this δ: a thousand turns tell it from a stable one.
  DYNAPERT(p, 1000);
  const double r = fixed_point_radius();
  EXPECT_EQ(p.RING_STATE.aperture.stable, 12);
  for (int i = 0; i < 12; ++i) {
    const double x = area.value(5 + 4 * i), xp = area.value(6 + 4 * i);
    EXPECT_GT(radius(x, xp), 0.9 * r / 2.0) << "point " << i;
    EXPECT_LT(radius(x, xp), 1.2 * r) << "point " << i;
  }
  EXPECT_EQ(area.header(1)[3], 1000);
  EXPECT_EQ(c.PERIOD_COUNT, 3) << "period count restored";
  const double triangle = 3.0 * std::sqrt(3.0) * std::pow(4.0 * PI * delta / S(), 2) / PI;
  EXPECT_GT(p.RING_STATE.aperture.ex, 0.5 * triangle);
  EXPECT_NE(output().find(" dynamische Apertur -   12 Teilchen stabil,   0 instabil - ex="), std::string::npos) << output();
}

// The Hénon ring without its sextupole is linear: no particle is ever lost, every point of the
// circle is stable and stays where it was. A slit behind the turn (half-opening a) then limits the
// aperture: a point at phase φ0 and normalised radius r meets it after turn n at x = √β·r·cos(φ0 +
// n·μ), so the boundary of N turns lies at r = a / (√β·max|cos(φ0 + n·μ)|), n = 1..N.
TEST_F(FixedPoints, DynamicApertureOfALinearRingIsLimitedByItsSlits) {
  table.type(3) = -21;  // the sextupole switched off
  PUNGEN(p, 0, 1, 2, 7, 12, 1, 0.0f, 0.0f, 5.0f, 0.0f);
  ASSERT_EQ(PURZEL(p), 12);
  std::array<float, 48> circle{};
  for (int i = 0; i < 48; ++i) circle[static_cast<std::size_t>(i)] = area.value(5 + i);
  DYNAPERT(p, 100);
  const ApertureResult& r = p.RING_STATE.aperture;
  EXPECT_EQ(r.stable, 12);
  EXPECT_EQ(r.unstable, 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(area.value(5 + i), circle[static_cast<std::size_t>(i)]) << i;
  EXPECT_GT(r.ex, 0.0);
  EXPECT_NE(output().find(" dynamische Apertur -   12 Teilchen stabil,   0 instabil"), std::string::npos) << output();
  EXPECT_NE(output().find(" 100 Uml"), std::string::npos);
  EXPECT_NE(output().find("ufen - 10 Schrittweitenhalbierungen"), std::string::npos) << output();

  const double a = 20.0;  // mm
  const int slit = add(17, 0.0, 0.0, 0, "SLIT");
  table.param(slit, 6) = table.param(slit, 7) = a;
  VARUS(p);
  c.LOSS_ELEMENT = 0;
  for (int i = 0; i < 48; ++i) area.set_value(5 + i, circle[static_cast<std::size_t>(i)]);
  const int turns = 100;
  DYNAPERT(p, turns);
  EXPECT_EQ(r.stable, 12);
  const double mu = 2.0 * PI * (1.0 + 1.0 / 3.0 + delta);
  for (int i = 0; i < 12; ++i) {
    const double x = area.value(5 + 4 * i), xp = area.value(6 + 4 * i);
    const double phi0 = std::atan2(-xp * std::sqrt(beta), x / std::sqrt(beta));
    double largest = 0.0;
    for (int n = 1; n <= turns; ++n) largest = std::max(largest, std::fabs(std::cos(phi0 + n * mu)));
    EXPECT_NEAR(radius(x, xp), a / (std::sqrt(beta) * largest), 5e-4) << "point " << i;
  }
  // The search's losses are no losses of a beam.
  EXPECT_EQ(c.LOSS_ELEMENT, 0);
  EXPECT_EQ(p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(slit)], 0);
}

// A set without points has no centre and is passed over: the counts are those of the set before
// it. Without x and x' on display the area ex is 0.
TEST_F(FixedPoints, DynamicAperturePassesOverEmptySetsAndNeedsXAndXpForTheArea) {
  PUNGEN(p, 0, 1, 2, 7, 12, 1, 0.0f, 0.0f, 5.0f, 0.0f);
  PUNGEN(p, 1, 1, 2, 7, 0, 1, 0.0f, 0.0f, 5.0f, 0.0f);  // an empty set behind the circle
  ASSERT_EQ(area.header(set_slot(2))[0], 0);
  ASSERT_EQ(area.fill(), set_slot(2) + 4);
  DYNAPERT(p, 100);
  const ApertureResult& r = p.RING_STATE.aperture;
  EXPECT_EQ(r.stable + r.unstable, 12);
  EXPECT_GT(r.ex, 0.0);

  RPMOD_PLANES(p, 0, 1, 0);  // y and y' only
  PUNGEN(p, 0, 3, 4, 7, 12, 1, 0.0f, 0.0f, 5.0f, 0.0f);
  ASSERT_EQ(PURZEL(p), 12);
  b.start_trajectory = {5.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // the search runs in x from here
  DYNAPERT(p, 10);
  EXPECT_GT(r.stable, 3);
  EXPECT_EQ(r.ex, 0.0);
}

}  // namespace
}  // namespace tarvo

// The wire, the parked list and the higher-order element, each with its way back through EXPA, and
// the floor walk that the wire is built from.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "compressed_line.h"
#include "ring/compression.h"
#include "model/preparation_pass.h"
#include "ring/higher_order_coefficients.h"
#include "optics/matrix_engine.h"
#include "model/floor_plan.h"

namespace tarvo {
namespace {

using testing::CompressedLine;
constexpr double pi = std::numbers::pi;

struct FloorWalk : CompressedLine {
  const ElementPosition& r = p.ELEMENT_POSITION;
  void reset() {
    ELPIS(p, 0);
    ELPIS_WALK(p, 0, 0, 0, 0, 0, 0);
  }
};

TEST_F(FloorWalk, ElementPositionsOfTheTextbookCases) {
  const int d = drift(1000.0);
  const int h = dipole(90.0, 1000.0);
  const int back = dipole(-90.0, -1000.0);
  const int turn = dipole(20.0, 1000.0);
  const int v = add(6, 10.0, 1000.0);
  reset();
  ELPIS(p, d);
  EXPECT_EQ(r.entry, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(r.exit, (std::array<double, 3>{0, 0, 1000}));
  EXPECT_EQ(r.centre, (std::array<double, 3>{0, 0, 500}));
  reset();
  ELPIS(p, h);
  EXPECT_NEAR(r.centre[2], 1000.0, 1e-9);
  EXPECT_NEAR(r.exit[0], -1000.0, 1e-9);
  EXPECT_NEAR(r.exit[2], 1000.0, 1e-9);
  EXPECT_NEAR(r.exit_azimuth, pi / 2, 1e-12);
  reset();
  ELPIS(p, back);
  EXPECT_NEAR(r.exit[0], 1000.0, 1e-9);
  EXPECT_NEAR(r.exit_azimuth, -pi / 2, 1e-12);
  EXPECT_EQ(r.entry_azimuth, 0.0);
  // From 170°, a bend of +20° crosses the cut: the entry azimuth is lowered by a full turn.
  reset();
  ELPIS_WALK(p, 0, 0, 0, 170.0 * pi / 180.0, 0, 0);
  ELPIS(p, turn);
  EXPECT_NEAR(r.exit_azimuth, -170.0 * pi / 180.0, 1e-12);
  EXPECT_NEAR(r.entry_azimuth, 170.0 * pi / 180.0 - 6.2831853072, 1e-12);
  reset();
  ELPIS(p, v);
  EXPECT_NEAR(r.exit_elevation, -10.0 * pi / 180.0, 1e-12);
  EXPECT_LT(r.exit[1], 0.0);
}

struct Wire : CompressedLine {
  // A level ring of eight 45° dipoles of radius rho with 750 mm of drift on each side.
  static constexpr double rho = 2000.0;
  void octagon() {
    for (int k = 0; k < 8; ++k) {
      drift(750.0);
      dipole(45.0, rho);
      drift(750.0);
    }
    start_beam(10, 10, 5, 5);
    VARUS(p);
  }
};

TEST_F(Wire, AnOctagonGivesTangentDriftsAndClosesOnItsStart) {
  octagon();
  const int N = table.count;
  ASSERT_EQ(DRAHT(p, 1), 0);
  ASSERT_EQ(c.COMPRESSION_STATE, 2);
  const double T = rho * std::tan(22.5 * pi / 180.0);
  std::vector<double> expected{750.0 + T};
  for (int k = 1; k < 8; ++k) expected.push_back(T + 1500.0 + T);
  expected.push_back(T + 750.0);
  std::vector<double> drifts;
  int turns = 0;
  for (int i = 2; i <= c.END_ELEMENT; ++i) {
    if (table.type(i) == 2) drifts.push_back(table.param(i, 4));
    if (table.type(i) == 16) {
      EXPECT_EQ(table.subtype(i), -4);
      EXPECT_NEAR(table.param(i, 6), 45.0, 1e-12);
      ++turns;
    }
  }
  EXPECT_EQ(turns, 8);
  ASSERT_EQ(drifts.size(), expected.size());
  for (std::size_t k = 0; k < drifts.size(); ++k) EXPECT_NEAR(drifts[k], expected[k], 1e-9) << k;
  EXPECT_EQ(c.COMPRESSED_END, c.END_ELEMENT);
  EXPECT_EQ(table.count, c.END_ELEMENT + N - 1);
  for (int i = c.END_ELEMENT + 1; i <= table.count; ++i) EXPECT_LT(table.type(i), 0);
  ELPIS(p, 0);
  ELPIS_WALK(p, 0, 0, 0, 0, 0, 0);
  for (int i = 1; i <= c.END_ELEMENT; ++i) ELPIS(p, i);
  for (double x : p.ELEMENT_POSITION.exit) EXPECT_NEAR(x, 0.0, 1e-9);
}

TEST_F(Wire, AVerticalDipoleTurnsTheElevation) {
  drift(100.0);
  add(6, 10.0, 1000.0, 0, "VB");
  drift(100.0);
  VARUS(p);
  ASSERT_EQ(DRAHT(p, 1), 0);
  int found = 0;
  for (int i = 2; i <= c.END_ELEMENT; ++i) {
    if (table.type(i) != 16) continue;
    found = i;
    EXPECT_EQ(table.subtype(i), -5);
    EXPECT_NEAR(table.param(i, 5), -10.0, 1e-12);
    EXPECT_EQ(table.param(i, 6), 0.0);
    EXPECT_EQ(table.label(i).trimmed(), "VB");
  }
  EXPECT_GT(found, 0);
}

TEST_F(Wire, DrahtThenExpaGivesTheLineBackWithItsPassiveElements) {
  octagon();
  table.label(3) = "B1";
  table.ELEMENT_NOMEN[3] = "DEVICE";
  table.type(5) = -table.type(5);
  VARUS(p);
  const Snapshot before = snapshot();
  ASSERT_EQ(DRAHT(p, 1), 0);
  EXPA(p);
  expect_same_line(before);
}

TEST_F(Wire, AWireThatDoesNotFitIsNotBuilt) {
  for (int k = 0; k < 6660; ++k) {
    dipole(1.0, 1000.0);
    drift(10.0);
    add(16, 0.0, 0.0, 4);
  }
  VARUS(p);
  const Snapshot before = snapshot();
  EXPECT_EQ(DRAHT(p, 1), 145);
  expect_same_line(before);
}

TEST_F(CompressedLine, ParkingFifteenThousandElementsAndBack) {
  for (int k = 0; k < 1875; ++k) {
    const int q = quad(0.001 * (k % 7 + 1), 100.0);
    table.label(q) = "Q" + std::to_string(k);
    table.ELEMENT_NOMEN[q] = "DEV";
    for (int d = 0; d < 6; ++d) drift(50.0);
    add(29, 0.0);  // a monitor: dropped, the drifts around it merge
  }
  ASSERT_EQ(table.count, 15001);
  VARUS(p);
  const Snapshot before = snapshot();
  SPARTA(p, 1, 0);
  ASSERT_EQ(c.COMPRESSION_STATE, 3);
  EXPECT_EQ(table.count, 3751);  // element 1, then one quadrupole and one drift per cell
  EXPECT_EQ(table.param(3, 4), 300.0);
  EXPECT_EQ(table.type(2), 3);
  EXPECT_EQ(table.label(2).trimmed(), "Q0");
  EXPECT_EQ(table.type(3), 2);
  SPARTA(p, 0, 0);
  expect_same_line(before);
}

TEST_F(CompressedLine, NeighboursMergeOnlyWhereTheMapStaysTheSame) {
  drift(100.0);
  add(29);
  add(1, 0.0, 0.0);  // a thin lens of strength 0: dropped
  drift(50.0);
  quad(0.0, 30.0);  // strength 0: a drift, merged
  dipole(10.0, 1000.0);
  dipole(10.0, 1000.0);
  const int other = dipole(10.0, 1000.0);
  table.param(other, 6) = 0.5;  // another field index: kept apart
  add(21, 0.0, 0.01, 3);
  add(21, 0.0, 0.01, 3);  // two equal kicks stay two
  VARUS(p);
  SPARTA(p, 1, 0);
  ASSERT_EQ(c.COMPRESSION_STATE, 3);
  ASSERT_EQ(table.count, 6);
  EXPECT_EQ(table.type(2), 2);
  EXPECT_EQ(table.param(2, 4), 180.0);
  EXPECT_EQ(table.param(3, 4), 20.0);
  EXPECT_EQ(table.param(4, 6), 0.5);
  EXPECT_EQ(table.type(5), 21);
  EXPECT_EQ(table.type(6), 21);
  EXPA(p);
  EXPECT_EQ(table.count, 11);
}

struct HigherOrderElement : CompressedLine {
  void line() {
    for (int k = 0; k < 2; ++k) {
      drift(300.0);
      const int q = quad(0.001, 200.0);
      table.param(q, 6) = 30.0 + 20.0 * k;
      drift(300.0);
      add(4, 100.0, 0.001);
      table.param(table.count, 6) = 80.0;  // a skew quadrupole does not count
      const int d = dipole(10.0, 2000.0);
      table.param(d, 6) = 40.0;
      table.param(d, 7) = 25.0;
    }
    start_beam(10, 10, 5, 5);
    VARUS(p);
  }
};

TEST_F(HigherOrderElement, FirstOrderReplacesTheLineAndExpaBringsItBack) {
  line();
  ASSERT_EQ(table.count, 11);
  table.ELEMENT_NOMEN[10] = "MAGNET";
  const Snapshot before = snapshot();
  MATRIX(p);
  const Matrix6 R1 = R();
  HIGHMAT(p, 1, 1);
  EXPECT_EQ(c.COMPRESSION_STATE, 4);
  EXPECT_EQ(table.count, 2);
  EXPECT_EQ(p.COMPRESSION_STORE.highmat_count, 13);
  EXPECT_EQ(table.label(2).trimmed(), "T-Matrix 1");
  EXPECT_EQ(table.type(2), 32);
  EXPECT_EQ(table.subtype(2), 1);
  EXPECT_EQ(table.coupling(2), 0);
  EXPECT_EQ(table.param(2, 4), static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP));
  EXPECT_EQ(table.param(2, 5), 0.0);
  EXPECT_EQ(table.param(2, 6), 50.0);
  EXPECT_EQ(table.param(2, 7), 25.0);
  EXPECT_TRUE(table.ELEMENT_NOMEN[2].is_blank());
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[1], 1);
  EXPECT_EQ(p.HIGHER_ORDER.FIRST_ORDER[1].a, R1.a);
  MATRIX(p);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(R()(i, j), R1(i, j), 1e-12 * (1.0 + std::fabs(R1(i, j))));
  EXPECT_EQ(highmat_refusal(p, 2), 165);
  EXPA(p);
  expect_same_line(before);
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[1], 1);
}

TEST_F(HigherOrderElement, SecondOrderCoefficientsAreTheLines) {
  line();
  c.CALC_DIMENSION = 6;
  std::vector<double> expected;
  for (int i = 1; i <= 5; ++i)
    for (int m = 1; m <= SECOND_ORDER_PAIRS; ++m)
      expected.push_back(TIJK(p, i, PAIR_TABLE[static_cast<std::size_t>(m - 1)].j, PAIR_TABLE[static_cast<std::size_t>(m - 1)].k));
  const double u_before = p.HIGHER_ORDER.U(1, 1, 1);
  HIGHMAT(p, 2, 1);
  ASSERT_EQ(c.COMPRESSION_STATE, 4);
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[1], 2);
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[2], 2);
  std::size_t n = 0;
  for (int i = 1; i <= 5; ++i)
    for (int m = 1; m <= SECOND_ORDER_PAIRS; ++m, ++n) {
      EXPECT_NEAR(p.HIGHER_ORDER.T(1, i, m), expected[n], 1e-9 * (1.0 + std::fabs(expected[n]))) << i << " " << m;
      EXPECT_EQ(p.HIGHER_ORDER.T(2, i, m), p.HIGHER_ORDER.T(1, i, m));
    }
  EXPECT_EQ(p.HIGHER_ORDER.U(1, 1, 1), u_before);
}

// Drift 1000 mm, a thin multipole of order n and strength k (x' += Re(k·(x + iy)^(n−1)),
// y' −= Im(k·(x + iy)^(n−1))), drift 1000 mm, replaced by the element of the given order; then the
// rays through the element against the kick between the drifts.
struct CompressedKick : CompressedLine {
  static constexpr double L = 1000.0;
  void line(int n, double k) {
    drift(L);
    add(21, 0.0, k, n);
    drift(L);
    c.CALC_DIMENSION = 6;
    start_beam(10, 10, 5, 5);
    VARUS(p);
  }
  // The end ray of the line for the start ray (x, x', y, y').
  static std::array<double, 4> kicked(int n, double k, std::array<double, 4> r) {
    const std::complex<double> z(r[0] + L * r[1], r[2] + L * r[3]);
    const std::complex<double> f = k * std::pow(z, n - 1);
    const double xp = r[1] + f.real(), yp = r[3] - f.imag();
    return {z.real() + L * xp, xp, z.imag() + L * yp, yp};
  }
  void expect_rays(int n, double k, std::initializer_list<std::array<double, 4>> rays) {
    for (const auto& r : rays) {
      SCOPED_TRACE(::testing::Message() << "ray " << r[0] << " " << r[1] << " " << r[2] << " " << r[3]);
      b.start_trajectory = {r[0], r[1], r[2], r[3], 0.0, 0.0};
      ASSERT_EQ(MATRIX(p), 0);
      const auto end = kicked(n, k, r);
      for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(b.running_trajectory[i], end[i], 1e-9 * (i % 2 == 0 ? 1.0 : 1e-3)) << "coordinate " << i + 1;
    }
  }
};

// A start ray set before the compression is not the point the element's map is taken about: the
// feed-down of the sextupole at that ray is not counted into the matrix and again by the
// second-order terms. The ray (2, 0, 1, 0) leaves at x = 2.006, y = 0.992.
TEST_F(CompressedKick, StartRayDoesNotEnterTheSecondOrderMap) {
  constexpr double k = 2e-6;
  line(3, k);
  b.start_trajectory = {2.0, 1e-3, 0.0, 0.0, 0.0, 0.0};
  HIGHMAT(p, 2, 1);
  ASSERT_EQ(c.COMPRESSION_STATE, 4);
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{2.0, 1e-3, 0.0, 0.0, 0.0, 0.0}));
  expect_rays(3, k, {{2.0, 0.0, 1.0, 0.0}, {-3.0, 0.002, 1.5, -0.001}, {0.5, -0.004, -2.0, 0.003}});
  b.start_trajectory = {2.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  MATRIX(p);
  EXPECT_NEAR(b.running_trajectory[0], 2.006, 1e-9);
  EXPECT_NEAR(b.running_trajectory[2], 0.992, 1e-9);
}

// The third-order element carries an octupole's whole map, its mixed terms included: the ray
// x = 10 mm leaves at 10.010 mm.
TEST_F(CompressedKick, ThirdOrderElementCarriesTheOctupole) {
  constexpr double k = 1e-8;
  line(4, k);
  HIGHMAT(p, 3, 1);
  ASSERT_EQ(c.COMPRESSION_STATE, 4);
  EXPECT_EQ(p.HIGHER_ORDER.SLOT_ORDER[1], 3);
  expect_rays(4, k, {{10.0, 0.0, 0.0, 0.0}, {10.0, 0.0, 5.0, 0.0}, {-4.0, 0.006, 3.0, -0.002}, {0.0, 0.01, 0.0, 0.008}});
  b.start_trajectory = {10.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  MATRIX(p);
  EXPECT_NEAR(b.running_trajectory[0], 10.010, 1e-9);
}

TEST_F(HigherOrderElement, RefusalsOfTheCommand) {
  EXPECT_EQ(highmat_refusal(p, 1), 1200);  // no elements after the start
  line();
  EXPECT_EQ(highmat_refusal(p, 4), 1201);
  EXPECT_EQ(highmat_refusal(p, 0), 0);
  HIGHMAT(p, -1, 1);
  HIGHMAT(p, 0, 1);  // nothing to expand
  EXPECT_EQ(c.COMPRESSION_STATE, 0);
  EXPECT_EQ(table.count, 11);
}

}  // namespace
}  // namespace tarvo

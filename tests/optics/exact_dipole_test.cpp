// The exact dipole trajectory off the reference: the first-order matrix of a sector dipole for a
// ray of another momentum against the textbook expressions of the circle through a sector, the
// matrix of any ray against the differences of an exact tracker written from the geometry, slices,
// stops and pieces against the whole magnet, and the second-order terms that the other plane gives
// (the helix's smaller projected radius ρ·cos λ and the boundaries' fringe fields) against
// Brown's expressions, the tracker and the symplectic condition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "optics/exact_bend_tracker.h"
#include "ring/higher_order_coefficients.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double RHO = 1000.0;  // mm
constexpr double DEGREES = 30.0;

using ExactDipole = OpticsLine;

// The first-order matrix of a sector dipole (angle Θ, radius ρ, square faces) about the ray of
// momentum deviation δ that enters on the reference. Its circle of radius R = ρ(1 + δ) has its
// centre at −ρδ from the magnet's centre on the entrance face; it meets the exit face at
// t = −ρδ·cos Θ + W, W = sqrt(R² − (ρδ·sin Θ)²), and leaves it at the angle ε, sin ε = ρδ·sin Θ/R.
// A neighbouring ray (offset x, slope a) has its centre at C = (ρ + x − R cos a, R sin a), and
// differentiating t = C·u + sqrt(R² − (C·f)²) and sin ε = C·f/R (u, f the exit face's radial and
// forward directions) at x = a = 0 gives R11, R12, R21 and R22. The other plane is a drift over
// the ray's arc R·(Θ − ε), followed by the exit face's edge focusing tan ε/R (per cos ε of the
// slope's conversion).
struct OffMomentumMatrix {
  double R11, R12, R21, R22, R33, R34, R43;
};
OffMomentumMatrix textbook_sector(double theta, double rho, double delta) {
  const double R = rho * (1.0 + delta);
  const double W = std::sqrt(R * R - std::pow(rho * delta * std::sin(theta), 2));
  const double ce = W / R;
  const double eps = std::asin(rho * delta * std::sin(theta) / R);
  OffMomentumMatrix m{};
  m.R11 = std::cos(theta) + rho * delta * std::pow(std::sin(theta), 2) / W;
  m.R12 = R * std::sin(theta) - rho * delta * R * std::sin(theta) * std::cos(theta) / W;
  m.R21 = -std::sin(theta) / (R * ce * ce * ce);
  m.R22 = std::cos(theta) / (ce * ce * ce);
  m.R33 = 1.0;
  m.R34 = R * (theta - eps);
  m.R43 = std::tan(eps) / (R * ce);
  return m;
}

TEST_F(ExactDipole, OffMomentumMatrixOfASectorDipoleIsTheTextbookOne) {
  c.CALC_DIMENSION = 6;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  struct Case {
    int type;
    double sign;  // −1: the dipole bends to the negative side
  };
  const int element = dipole(DEGREES, RHO);
  for (const Case k : {Case{5, 1.0}, Case{5, -1.0}, Case{6, 1.0}}) {
    table.type(element) = k.type;
    table.param(element, 4) = k.sign * DEGREES;
    table.param(element, 5) = k.sign * RHO;
    const int u = k.type == 5 ? 1 : 3, v = 4 - u;  // bending and other plane
    for (const double delta : {-0.02, 0.0005, 0.03}) {
      SCOPED_TRACE(::testing::Message() << "type " << k.type << ", sign " << k.sign << ", dp/p " << delta);
      b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, delta};
      ASSERT_EQ(run(), 0);
      const OffMomentumMatrix m = textbook_sector(DEGREES * PI / 180.0, RHO, delta);
      EXPECT_NEAR(R()(u, u), m.R11, 1e-10);
      EXPECT_NEAR(R()(u, u + 1), m.R12, 1e-10 * RHO);
      EXPECT_NEAR(R()(u + 1, u), m.R21, 1e-10 / RHO);
      EXPECT_NEAR(R()(u + 1, u + 1), m.R22, 1e-10);
      EXPECT_NEAR(R()(v, v), m.R33, 1e-12);
      EXPECT_NEAR(R()(v, v + 1), m.R34, 1e-9);
      EXPECT_NEAR(R()(v + 1, v), m.R43, 1e-10 / RHO * std::fabs(delta));
      EXPECT_EQ(R()(u, v), 0.0);
    }
  }
}

// A ray of momentum deviation δ that enters at x = ρδ parallel to the reference runs on a circle of
// radius ρ(1 + δ) about the magnet's own centre: it leaves the square exit face as it came, at
// x = ρδ with no slope, whichever way and in whichever plane the magnet bends.
TEST_F(ExactDipole, ARayConcentricWithTheReferenceLeavesAsItCame) {
  c.CALC_DIMENSION = 6;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  const int element = dipole(DEGREES, RHO);
  const double delta = 0.0005;
  for (const int type : {5, 6})
    for (const double sign : {1.0, -1.0}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << ", sign " << sign);
      table.type(element) = type;
      table.param(element, 4) = sign * DEGREES;
      table.param(element, 5) = sign * RHO;
      const std::size_t u = type == 5 ? 0 : 2;
      b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, delta};
      b.start_trajectory[u] = sign * RHO * delta;
      ASSERT_EQ(run(), 0);
      EXPECT_NEAR(b.running_trajectory[u], sign * RHO * delta, 1e-12);
      EXPECT_NEAR(b.running_trajectory[u + 1], 0.0, 1e-15);
    }
}

// The line D1, pole face β1, dipole, pole face β2, D2 (no pole face element where β is 0).
struct BendLine : OpticsLine {
  static constexpr double L1 = 300.0, L2 = 300.0;
  double beta1 = 0.0, beta2 = 0.0;  // degrees
  void build(double b1, double b2) {
    beta1 = b1;
    beta2 = b2;
    drift(L1);
    if (b1 != 0.0) add(7, b1, RHO);
    dipole(DEGREES, RHO);
    if (b2 != 0.0) add(7, b2);
    drift(L2);
    VARUS(p);
  }
  Ray track(const Ray& r) const {
    const double t = DEGREES * PI / 180.0;
    return straight(exact_bend(straight(r, L1), t, RHO, beta1 * PI / 180.0, beta2 * PI / 180.0), L2);
  }
};

struct ExactBendLine : BendLine {
  ExactBendLine() {
    c.CALC_DIMENSION = 6;
    p.RUN_FLAGS.EXACT_DIPOLE = true;
  }
};

// For rays off the reference in both planes and in momentum, with square faces and with pole
// faces, the engine's end ray is the tracker's; for rays in the bending plane its matrix is the
// tracker's Jacobian (what the pitch and the fringe fields add to it about a ray off the bending
// plane are terms of higher order in that ray's offset).
TEST_F(ExactBendLine, MatrixIsTheJacobianOfTheExactMap) {
  struct Case {
    double beta1, beta2;
    Ray ray;
    bool jacobian;
  };
  const Case cases[] = {
      {0.0, 0.0, {3.0, 0.004, 0.0, 0.0, 0.0}, true},       {0.0, 0.0, {-2.0, -0.003, 0.0, 0.0, 0.01}, true},
      {0.0, 0.0, {-2.0, -0.003, 1.5, 0.0, 0.01}, false},
      {0.0, 0.0, {-2.0, -0.003, 1.5, 0.002, 0.01}, false}, {0.0, 0.0, {0.0, 0.0, 2.0, 0.02, -0.005}, false},
      {10.0, 15.0, {3.0, 0.004, 0.0, 0.0, 0.008}, true},   {10.0, 15.0, {3.0, 0.004, 1.0, -0.003, 0.008}, false},
      {-8.0, 0.0, {-1.0, 0.002, 0.0, 0.0, 0.0}, true},     {0.0, 12.0, {1.0, -0.005, 0.0, 0.0, -0.01}, true},
      {0.0, 12.0, {1.0, -0.005, -0.5, 0.0, -0.01}, false},
  };
  for (const Case& k : cases) {
    table.count = 1;
    build(k.beta1, k.beta2);
    SCOPED_TRACE(::testing::Message() << "faces " << k.beta1 << ", " << k.beta2 << ", ray " << k.ray[0] << " "
                                      << k.ray[1] << " " << k.ray[2] << " " << k.ray[3] << " " << k.ray[4]);
    b.start_trajectory = {k.ray[0], k.ray[1], k.ray[2], k.ray[3], 0.0, k.ray[4]};
    ASSERT_EQ(MATRIX(p), 0);
    const Ray end = track(k.ray);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(b.running_trajectory[i], end[i], 1e-9) << "coordinate " << i + 1;
    if (!k.jacobian) continue;
    const auto J = jacobian([&](const Ray& r) { return track(r); }, k.ray);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        // The engine's matrix leaves the two planes uncoupled; the tracker couples them through
        // the pitch, in second order.
        if ((i <= 2) != (j <= 2)) continue;
        const double scale = (i % 2 == 1 ? 1.0 : 1e-3) * (j % 2 == 1 ? 1.0 : 1e3);
        EXPECT_NEAR(R()(i, j), J[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 2e-8 * scale)
            << "R" << i << j;
      }
  }
}

// About a ray off the bending plane the map couples the planes in first order of the ray's height
// and slope (the pitch shrinks the projected circle, the fringe fields move the ray along the
// boundaries, the edge kicks of the other plane depend on the crossing angle): the matrix's x–y
// terms are those of the tracker's Jacobian, for horizontal and vertical dipoles, both signs of
// bend, square faces and pole faces, on and off momentum.
TEST_F(ExactBendLine, MatrixAboutARayOffTheBendingPlaneHasTheXYTermsOfTheExactMap) {
  struct Case {
    int type;     // 5 bends x, 6 bends y
    double sign;  // −1: the dipole bends to the negative side
    double beta1, beta2;
    Ray ray;  // in the dipole's frame: bending plane first
  };
  const Case cases[] = {
      {5, 1.0, 0.0, 0.0, {-2.0, -0.003, 1.5, 0.002, 0.01}},   {5, 1.0, 0.0, 0.0, {0.0, 0.0, 2.0, 0.02, -0.005}},
      {5, 1.0, 10.0, 15.0, {3.0, 0.004, 1.0, -0.003, 0.008}}, {5, 1.0, -8.0, 0.0, {-1.0, 0.002, -0.7, 0.004, 0.0}},
      {5, 1.0, 0.0, 12.0, {1.0, -0.005, -0.5, 0.0, -0.01}},   {5, -1.0, 10.0, 15.0, {3.0, 0.004, 1.0, -0.003, 0.008}},
      {6, 1.0, 10.0, 15.0, {3.0, 0.004, 1.0, -0.003, 0.008}},
  };
  for (const Case& k : cases) {
    table.count = 1;
    build(k.beta1, k.beta2);
    for (int i = 2; i <= table.count; ++i) {
      if (table.type(i) == 5 || table.type(i) == 7) {
        table.type(i) += k.type - 5;
        table.param(i, 4) *= k.sign;
        table.param(i, 5) *= k.sign;
      }
    }
    VARUS(p);
    SCOPED_TRACE(::testing::Message() << "type " << k.type << ", sign " << k.sign << ", faces " << k.beta1 << ", "
                                      << k.beta2 << ", ray " << k.ray[0] << " " << k.ray[1] << " " << k.ray[2] << " "
                                      << k.ray[3] << " " << k.ray[4]);
    // The program's coordinate u of the tracker's coordinate: the bending plane first, its sign
    // turned with the bend's.
    const auto u = [&](int c) { return k.type == 5 ? c : (c + 1) % 4 + 1; };
    const auto sign = [&](int c) { return c <= 2 ? k.sign : 1.0; };
    auto track_program = [&](const Ray& r) {
      Ray t = r;
      for (int c = 1; c <= 4; ++c) t[static_cast<std::size_t>(c - 1)] = sign(c) * r[static_cast<std::size_t>(u(c) - 1)];
      const Ray e = track(t);
      Ray out = r;
      for (int c = 1; c <= 4; ++c) out[static_cast<std::size_t>(u(c) - 1)] = sign(c) * e[static_cast<std::size_t>(c - 1)];
      return out;
    };
    Ray start = k.ray;
    for (int c = 1; c <= 4; ++c) start[static_cast<std::size_t>(u(c) - 1)] = sign(c) * k.ray[static_cast<std::size_t>(c - 1)];
    b.start_trajectory = {start[0], start[1], start[2], start[3], 0.0, start[4]};
    ASSERT_EQ(MATRIX(p), 0);
    const auto J = jacobian(track_program, start, 1e-4);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) {
        if ((i <= 2) == (j <= 2)) continue;
        const double scale = (i % 2 == 1 ? 1.0 : 1e-3) * (j % 2 == 1 ? 1.0 : 1e3);
        EXPECT_NEAR(R()(i, j), J[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)], 1e-8 * scale)
            << "R" << i << j;
      }
    // The other plane's dependence on dp/p: the ray's path through the field grows with its radius.
    const double h = 1e-6;
    Ray up = start, down = start;
    up[4] += h;
    down[4] -= h;
    const Ray A = track_program(up), B = track_program(down);
    for (const int i : {u(3), u(4)}) {
      const std::size_t n = static_cast<std::size_t>(i - 1);
      EXPECT_NEAR(R()(i, 6), (A[n] - B[n]) / (2.0 * h), 1e-7 * (i % 2 == 1 ? 1.0 : 1e-3)) << "R" << i << 6;
    }
  }
}

// Slices (request mode 3), stops after every slice (request mode 5) and pieces between embedded
// multipoles of strength 0 give the matrix and the end ray of the whole magnet: its ends act once.
// About a ray off the bending plane each piece's map takes its own x–y terms, and the blocks of
// each plane keep the map to first order of the ray's height (y/ρ = 1e-3 here): the transverse
// matrix of the pieces differs from the whole magnet's by terms of (y/ρ)². About a ray in the
// bending plane the pieces give the whole matrix to the last digits.
TEST_F(ExactDipole, SlicesStopsAndPiecesGiveTheWholeMagnet) {
  c.CALC_DIMENSION = 6;
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  dipole(DEGREES, RHO);
  drift(100.0);
  VARUS(p);
  b.start_trajectory = {2.0, 0.003, 1.0, 0.002, 0.0, 0.01};
  ASSERT_EQ(MATRIX(p), 0);
  const Matrix6 whole = R();
  const auto end = b.running_trajectory;
  auto expect_whole = [&](const char* what, double tolerance = 1e-11, int n = 6) {
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        EXPECT_NEAR(R()(i, j), whole(i, j), tolerance * (1.0 + std::fabs(whole(i, j)))) << what << " R" << i << j;
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(b.running_trajectory[k], end[k], 1e-10) << what << " X" << k + 1;
  };
  c.REQUEST_MODE = 3;
  ASSERT_EQ(MATRIX(p), 0);
  expect_whole("six slices");
  c.REQUEST_MODE = 5;
  c.RUN_LIMIT = 0;
  MATRIX(p);
  for (int guard = 0; guard < 40 && p.ENGINE_RUN_STATE.RESUME_STATE != 0; ++guard) MATRIX(p);
  c.REQUEST_MODE = 0;
  expect_whole("stops in every slice");
  // Three pieces with two rounds of kicks of an attached sextupole of strength 0 between them.
  table.count = 1;
  add(21, 0.0, 0.0, -3);
  const int cut = dipole(DEGREES, RHO);
  table.subtype(cut) = 3;
  drift(100.0);
  VARUS(p);
  ASSERT_GT(p.ELEMENT_RECORD2[cut].component_first, 0);
  ASSERT_EQ(MATRIX(p), 0);
  expect_whole("three pieces", 2e-6, 4);
  // The same in the bending plane.
  b.start_trajectory = {2.0, 0.003, 0.0, 0.0, 0.0, 0.01};
  ASSERT_EQ(MATRIX(p), 0);
  const Matrix6 pieces = R();
  const auto pieces_end = b.running_trajectory;
  table.count = 1;
  dipole(DEGREES, RHO);
  drift(100.0);
  VARUS(p);
  ASSERT_EQ(MATRIX(p), 0);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      EXPECT_NEAR(pieces(i, j), R()(i, j), 1e-11 * (1.0 + std::fabs(R()(i, j)))) << "in plane R" << i << j;
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(pieces_end[k], b.running_trajectory[k], 1e-10) << "in plane X" << k + 1;
}

// An entrance pole face of radius R ≠ ρ puts the reference particle on the circle of radius R in
// the dipole's field: on the axis into a sector of angle Θ with square faces, its circle (centre at
// ρ − R from the magnet's centre) meets the exit face at t = (ρ − R)·cos Θ + sqrt(R² − ((R − ρ)·sin Θ)²)
// from the centre, at sin ε = (R − ρ)·sin Θ/R to the face's normal; a drift L2 behind it adds L2·tan ε.
// Without the exact trajectory the dispersion takes δ = R/ρ − 1: x = δ·(ρ(1 − cos Θ) + L2·sin Θ),
// x' = δ·sin Θ. Cut into pieces by an attached multipole of strength 0, the dipole gives the same.
TEST_F(ExactDipole, FieldRatioOfTheEntranceFaceHoldsOnEveryPiece) {
  constexpr double R_FACE = 1010.0, L1 = 500.0, L2 = 1000.0;
  const double theta = DEGREES * PI / 180.0;
  const double t_exit = (RHO - R_FACE) * std::cos(theta) +
                        std::sqrt(R_FACE * R_FACE - std::pow((R_FACE - RHO) * std::sin(theta), 2));
  const double sin_eps = (R_FACE - RHO) * std::sin(theta) / R_FACE;
  const double exact_xp = std::tan(std::asin(sin_eps));
  const double exact_x = (t_exit - RHO) + L2 * exact_xp;
  const double delta = R_FACE / RHO - 1.0;
  const double linear_x = delta * (RHO * (1.0 - std::cos(theta)) + L2 * std::sin(theta));
  const double linear_xp = delta * std::sin(theta);
  c.CALC_DIMENSION = 6;
  struct Case {
    int pieces;  // 0: no attached multipole
    bool exact;
  };
  for (const Case k : {Case{0, true}, Case{2, true}, Case{3, true}, Case{5, true}, Case{3, false}}) {
    SCOPED_TRACE(::testing::Message() << k.pieces << " pieces, exact " << k.exact);
    p.RUN_FLAGS.EXACT_DIPOLE = k.exact;
    table.count = 1;
    drift(L1);
    if (k.pieces > 0) add(21, 0.0, 0.0, -3);
    add(7, 0.0, R_FACE);
    const int bend = dipole(DEGREES, RHO);
    table.subtype(bend) = k.pieces;
    drift(L2);
    b.start_trajectory = {};
    VARUS(p);
    ASSERT_EQ(p.ELEMENT_RECORD2[bend].component_first > 0, k.pieces > 0);
    ASSERT_EQ(MATRIX(p), 0);
    EXPECT_NEAR(b.running_trajectory[0], k.exact ? exact_x : linear_x, 1e-9);
    EXPECT_NEAR(b.running_trajectory[1], k.exact ? exact_xp : linear_xp, 1e-12);
  }
}

// A start beam whose half-widths set the offsets of the numerical coefficients (TIJK): 0.5 mm,
// 0.2 mrad in both planes and 1e-4 in dp/p.
void coefficient_offsets(OpticsLine& t) {
  t.b.horizontal_emittance = t.b.vertical_emittance = 0.1;
  t.b.S(1, 7) = 0.25;
  t.b.S(3, 7) = 0.25;
  t.b.S(6, 7) = 1e-8;
  EKEL(t.p);
  EKEL_START(t.p);
}

// Brown's second-order terms of a sector dipole from the other plane, with the hard-edge fringe
// fields of its square faces: the entrance boundary moves x by +h·y²/2, the exit boundary by
// −h·y²/2 (h = 1/ρ), and in the body the pitch makes x'' = −(h/2)·y'². Along the drift L1, the
// sector of angle θ and the drift L2, with y1 = y + L1·y' at the entrance and y2 = y1 + ρθ·y' at the
// exit, the bending plane gains
//   x  = (h/2)·y1²·(cos θ − (L2/ρ)·sin θ) − (y'²/2)·D1 − (h/2)·y2²,   D1 = ρ(1 − cos θ) + L2·sin θ,
//   x' = −(h/2)·y1²·(sin θ)/ρ − (y'²/2)·sin θ.
// The coefficients in the program's symmetric form (a mixed term counts half), mm and rad. The
// first case is the dipole of the comparison with the other codes (T144 −148.3 against −451.7,
// T244 −0.1478 against −0.1511 there).
TEST_F(ExactBendLine, SecondOrderTermsFromTheOtherPlaneAreBrownsWithTheFringeFields) {
  struct Case {
    double degrees, rho, L1, L2;
    int type;  // 5 bends x, 6 bends y
  };
  const Case cases[] = {{17.19, 3340.0, 500.0, 500.0, 5}, {DEGREES, RHO, 300.0, 300.0, 5},
                        {-DEGREES, -RHO, 300.0, 300.0, 5}, {DEGREES, RHO, 300.0, 300.0, 6}};
  for (const Case& k : cases) {
    table.count = 1;
    drift(k.L1);
    add(k.type, k.degrees, k.rho);
    drift(k.L2);
    VARUS(p);
    coefficient_offsets(*this);
    const double theta = k.degrees * PI / 180.0, rho = k.rho, h = 1.0 / rho;
    const double c = std::cos(theta), s = std::sin(theta);
    const double a = c - k.L2 / rho * s, D1 = rho * (1.0 - c) + k.L2 * s, L = rho * theta;
    struct Term {
      int i, j, k;  // bending plane row 1 or 2, other plane 3 or 4
      double T;
    };
    const Term terms[] = {
        {1, 3, 3, h / 2.0 * a - h / 2.0},
        {1, 3, 4, h / 2.0 * k.L1 * a - h / 2.0 * (k.L1 + L)},
        {1, 4, 4, h / 2.0 * k.L1 * k.L1 * a - D1 / 2.0 - h / 2.0 * (k.L1 + L) * (k.L1 + L)},
        {2, 3, 3, -h / 2.0 * s / rho},
        {2, 3, 4, -h / 2.0 * k.L1 * s / rho},
        {2, 4, 4, -h / 2.0 * k.L1 * k.L1 * s / rho - s / 2.0},
    };
    // A vertical dipole swaps the planes.
    const auto plane = [&](int n) { return k.type == 5 ? n : (n + 1) % 4 + 1; };
    for (const Term& t : terms) {
      SCOPED_TRACE(::testing::Message() << "type " << k.type << ", " << k.degrees << " degrees: T" << t.i << t.j << t.k);
      EXPECT_NEAR(TIJK(p, plane(t.i), plane(t.j), plane(t.k)), t.T, 1e-5 * std::fabs(t.T) + 1e-9);
    }
    if (k.rho == 3340.0) {
      EXPECT_NEAR(TIJK(p, 1, 4, 4), -452.1, 0.1);
      EXPECT_NEAR(TIJK(p, 2, 4, 4), -0.1511, 1e-4);
    }
  }
}

// Rᵀ·J·A + Aᵀ·J·R over the transverse coordinates: the first-order part of the symplectic
// condition Mᵀ·J·M = J of the second-order map, whose Jacobian is M = R + Σ_k A_k·u_k with
// A_k(i, j) = 2·T_ijk. The slopes are tangents; the canonical momenta (1 + δ)·x'/√(1 + x'² + y'²)
// differ from them by a factor that both planes share and by terms of third order, which leave
// this condition as it stands (with δ as a parameter of the transverse map). Positions in m, so
// that the numbers are of order 1; returns the largest element over k = x, x', y, y', dp/p.
double symplectic_defect(Program& p) {
  MATRIX(p);
  const Matrix6 R6 = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const double unit[7] = {0.0, 1e-3, 1.0, 1e-3, 1.0, 0.0, 1.0};  // m per program unit
  double R[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) R[i][j] = R6(i + 1, j + 1) * unit[i + 1] / unit[j + 1];
  const int J[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, -1, 0}};
  double worst = 0.0;
  for (const int k : {1, 2, 3, 4, 6}) {
    double A[4][4];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        A[i][j] = 2.0 * TIJK(p, i + 1, j + 1, k) * unit[i + 1] / (unit[j + 1] * unit[k]);
    for (int a = 0; a < 4; ++a)
      for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        for (int m = 0; m < 4; ++m)
          for (int n = 0; n < 4; ++n) sum += R[m][a] * J[m][n] * A[n][c] + A[m][a] * J[m][n] * R[n][c];
        worst = std::max(worst, std::fabs(sum));
      }
  }
  return worst;
}

// The second-order map of a bend between drifts is symplectic with square faces and with pole faces
// at both ends, for horizontal and vertical dipoles, on and off momentum. Without the fringe
// field's half in the bending plane the defect is of the order of the terms themselves (0.1 to 1).
TEST_F(ExactBendLine, SecondOrderMapIsSymplectic) {
  struct Case {
    int type;
    double beta1, beta2;
  };
  for (const Case k : {Case{5, 0.0, 0.0}, Case{5, 10.0, 15.0}, Case{6, 0.0, 0.0}, Case{6, -8.0, 12.0}}) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << ", faces " << k.beta1 << ", " << k.beta2);
    table.count = 1;
    build(k.beta1, k.beta2);
    if (k.type == 6)
      for (int i = 2; i <= table.count; ++i)
        if (table.type(i) == 5 || table.type(i) == 7) table.type(i) += 1;
    VARUS(p);
    coefficient_offsets(*this);
    EXPECT_LT(symplectic_defect(p), 1e-6);
  }
}

// With pole faces the terms are the exact map's: the engine's numerical coefficients against the
// second derivatives of the tracker (exact_bend_tracker.h), which follows the rays through the
// boundaries' fringe fields in the floor plane.
TEST_F(ExactBendLine, SecondOrderTermsWithPoleFacesAreThoseOfTheExactMap) {
  table.count = 1;
  build(10.0, 15.0);
  coefficient_offsets(*this);
  auto second = [&](int i, int j, int k) {
    const double h[5] = {0.0, 0.0, 0.5, 5e-4, 0.0};
    auto at = [&](double sj, double sk) {
      Ray r{};
      r[static_cast<std::size_t>(j - 1)] += sj * h[j - 1];
      r[static_cast<std::size_t>(k - 1)] += sk * h[k - 1];
      return track(r)[static_cast<std::size_t>(i - 1)];
    };
    if (j == k) return (at(1, 0) + at(-1, 0) - 2.0 * at(0, 0)) / (2.0 * h[j - 1] * h[j - 1]);
    return (at(1, 1) - at(1, -1) - at(-1, 1) + at(-1, -1)) / (8.0 * h[j - 1] * h[k - 1]);
  };
  for (const int i : {1, 2})
    for (const auto& [j, k] : {std::pair{3, 3}, std::pair{3, 4}, std::pair{4, 4}}) {
      SCOPED_TRACE(::testing::Message() << "T" << i << j << k);
      const double T = second(i, j, k);
      EXPECT_NEAR(TIJK(p, i, j, k), T, 1e-4 * std::fabs(T) + 1e-9);
    }
}

}  // namespace
}  // namespace tarvo::testing

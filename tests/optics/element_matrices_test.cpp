// The first-order matrix of each element kind against the textbook matrix written here from the
// physics (or integrated numerically from its equation of motion), and the symplecticity of the
// magnets.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "optics/matrix_algebra.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

using ElementMatrix = OpticsLine;

void expect_matrix(const Matrix6& actual, const Matrix6& expected, double tolerance, int n = 6) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      EXPECT_NEAR(actual(i, j), expected(i, j), tolerance * (1.0 + std::fabs(expected(i, j)))) << "R(" << i << "," << j << ")";
}

// Textbook sector dipole bending in x with field index n: radius rho (mm), angle theta (rad).
// The path term ∫R16(s)/ρ ds is integrated numerically (Simpson).
Matrix6 sector_dipole(double rho, double theta, double n, double g) {
  Matrix6 R = Matrix6::identity();
  const double L = rho * theta;
  const double Kx = (1.0 - n) / (rho * rho), Ky = n / (rho * rho);
  textbook_block(R, 1, Kx, L);
  textbook_block(R, 3, Ky, L);
  auto R16 = [&](double s) {
    if (Kx == 0.0) return s * s / (2.0 * rho);
    const double w = std::sqrt(std::fabs(Kx));
    return Kx > 0 ? (1.0 - std::cos(w * s)) / (rho * Kx) : (std::cosh(w * s) - 1.0) / (rho * -Kx);
  };
  auto R26 = [&](double s) {
    if (Kx == 0.0) return s / rho;
    const double w = std::sqrt(std::fabs(Kx));
    return Kx > 0 ? std::sin(w * s) / (rho * w) : std::sinh(w * s) / (rho * w);
  };
  R(1, 6) = R16(L);
  R(2, 6) = R26(L);
  const int m = 2000;
  double integral = 0.0;
  for (int k = 0; k <= m; ++k) {
    const double w = (k == 0 || k == m) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
    integral += w * R16(L * k / m) / rho;
  }
  integral *= (L / m) / 3.0;
  R(5, 1) = -R(2, 6);
  R(5, 2) = -R(1, 6);
  R(5, 6) = g * L - integral;
  return R;
}

TEST_F(ElementMatrix, DriftIsTheFreePathWithTheVelocityTermInR56) {
  drift(500.0);
  ASSERT_EQ(run(), 0);
  Matrix6 T = Matrix6::identity();
  T(1, 2) = T(3, 4) = 500.0;
  T(5, 6) = 500.0 * inv_gamma_sq();
  expect_matrix(R(), T, 1e-12);
}

TEST_F(ElementMatrix, ThickQuadrupoleFocusesInOnePlaneAndDefocusesInTheOther) {
  struct Case {
    int type;
    double k;
    bool focuses_x;
  };
  for (const Case& k : {Case{3, -0.001, true}, Case{3, 0.001, false}, Case{4, -0.001, false}, Case{4, 0.001, false},
                        Case{3, -0.01, true}}) {
    table.count = 1;
    add(k.type, 200.0, k.k);
    ASSERT_EQ(run(), 0);
    const double K = k.k * k.k;  // K = k·|k| in magnitude
    Matrix6 T = Matrix6::identity();
    textbook_block(T, 1, k.focuses_x ? K : -K, 200.0);
    textbook_block(T, 3, k.focuses_x ? -K : K, 200.0);
    T(5, 6) = 200.0 * inv_gamma_sq();
    SCOPED_TRACE(k.k);
    expect_matrix(R(), T, 1e-12);
  }
  // The worked values: k = −0.001 (1/mm), L = 200 mm.
  table.count = 1;
  quad(-0.001, 200.0);
  run();
  EXPECT_NEAR(R()(1, 1), 0.980067, 1e-6);
  EXPECT_NEAR(R()(1, 2), 198.669, 1e-3);
  EXPECT_NEAR(R()(3, 4), 201.336, 1e-3);
  EXPECT_NEAR(R()(4, 3), 0.000201336, 1e-9);
}

TEST_F(ElementMatrix, QuadrupoleMatrixStaysLinearOffTheAxisAndItsPathExcessGoesOnlyIntoZ) {
  quad(-0.01, 100.0);
  table.param(2, 6) = 1000.0;  // limit of the path excess
  b.start_trajectory = {0.0, 0.001, 0.0, 0.0, 0.0, 0.0};
  c.CALC_DIMENSION = 6;
  ASSERT_EQ(run(), 0);
  Matrix6 T = Matrix6::identity();
  textbook_block(T, 1, 1e-4, 100.0);
  textbook_block(T, 3, -1e-4, 100.0);
  T(5, 6) = 100.0 * inv_gamma_sq();
  expect_matrix(R(), T, 1e-12);
  // Path excess ∫x'²/2 ds = 0.25e-6·(sin 1 cos 1/0.01 + 100) mm: the line is longer by it and l shorter.
  const double excess = 0.25e-6 * (std::sin(1.0) * std::cos(1.0) / 0.01 + 100.0);
  EXPECT_NEAR(b.path_position, 100.0 + excess, 1e-12);
  EXPECT_NEAR(b.running_trajectory[4], -excess, 1e-15);
  EXPECT_NEAR(b.running_trajectory[0], 0.001 * std::sin(1.0) / 0.01, 1e-12);
}

TEST_F(ElementMatrix, ThinLensAndZeroLengthQuadrupoleKickBothPlanes) {
  add(1, 0.0, -0.2);  // thin lens
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(R()(2, 1), -0.2);
  EXPECT_EQ(R()(4, 3), -0.2);
  table.count = 1;
  quad(0.5, 0.0);
  run();
  EXPECT_EQ(R()(2, 1), 0.5);
  EXPECT_EQ(R()(4, 3), -0.5);
}

TEST_F(ElementMatrix, SectorDipoleWithFieldIndexAgreesWithTheTextbook) {
  for (const double n : {0.0, 0.5, 1.0, -1.0, 2.0}) {
    table.count = 1;
    add(16, 0.0, 0.0, 7);
    table.param(2, 7) = n;
    const double theta = 0.1;
    dipole(theta / DEGREE, 1000.0);
    ASSERT_EQ(run(), 0);
    SCOPED_TRACE(n);
    expect_matrix(R(), sector_dipole(1000.0, theta, n, inv_gamma_sq()), 1e-9);
  }
}

TEST_F(ElementMatrix, DipolePathTermIsTheSameOnAndOffTheReferenceTrajectory) {
  add(16, 0.0, 0.0, 7);
  table.param(2, 7) = 0.5;
  dipole(0.1 / DEGREE, 1000.0);
  run();
  const double on_axis = R()(5, 6);
  b.start_trajectory = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0};  // off the reference in y: the linear branch
  run();
  EXPECT_NEAR(R()(5, 6), on_axis, 1e-12);
  EXPECT_NEAR(on_axis, 100.0 * inv_gamma_sq() - 0.1666250, 1e-6);
}

TEST_F(ElementMatrix, PoleFaceEdgeFocusingWithTheFringeFieldCorrection) {
  const int face = add(7, 10.0, 0.0);
  table.param(face, 7) = 25.0;  // half gap
  dipole(0.0, 1000.0);          // the face takes its radius from the dipole
  ASSERT_EQ(run(), 0);
  const double psi = 10.0 * DEGREE, rho = 1000.0, g = 50.0, k1 = 0.35, k2 = 4.0;
  const double psi_c = k1 * (g / rho) * (1 + std::sin(psi) * std::sin(psi)) / std::cos(psi) *
                       (1 - k1 * k2 * (g / rho) * std::tan(psi));
  EXPECT_NEAR(psi_c, 0.018079849, 1e-9);
  EXPECT_NEAR(R()(2, 1), std::tan(psi) / rho, 1e-15);
  EXPECT_NEAR(R()(4, 3), -std::tan(psi - psi_c) / rho, 1e-15);
  EXPECT_NEAR(R()(4, 3), -1.5774223e-4, 1e-11);
}

TEST_F(ElementMatrix, SolenoidIsTheLarmorRotationOfTheFocusingMatrix) {
  add(23, 500.0, 0.001);
  ASSERT_EQ(run(), 0);
  const double K = 0.001, L = 500.0;
  Matrix6 focus = Matrix6::identity();
  textbook_block(focus, 1, K * K, L);
  textbook_block(focus, 3, K * K, L);
  Matrix6 rotation = Matrix6::identity();
  const double c = std::cos(K * L), s = std::sin(K * L);
  rotation(1, 1) = rotation(2, 2) = rotation(3, 3) = rotation(4, 4) = c;
  rotation(1, 3) = rotation(2, 4) = s;
  rotation(3, 1) = rotation(4, 2) = -s;
  Matrix6 T = product(rotation, focus);
  T(5, 6) = L * inv_gamma_sq();
  expect_matrix(R(), T, 1e-12);
  EXPECT_NEAR(R()(1, 2), 420.735, 1e-3);
  EXPECT_NEAR(R()(4, 1), 0.000229849, 1e-9);
}

// x'' + K²x = −(K/γ)·δ integrated with Runge-Kutta: the dispersion of a Wien filter.
TEST_F(ElementMatrix, WienFilterFocusesAndDispersesByVelocity) {
  b.velocity = 10.0;
  add(24, 1000.0, 0.001);
  ASSERT_EQ(run(), 0);
  const double K = 0.001, gamma = 1.0 / std::sqrt(1.0 - 0.01);
  double x = 0.0, v = 0.0;
  const int steps = 10000;
  const double h = 1000.0 / steps;
  auto acc = [&](double xx) { return -K * K * xx - K / gamma; };
  for (int i = 0; i < steps; ++i) {
    const double k1x = v, k1v = acc(x);
    const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x);
    const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x);
    const double k4x = v + h * k3v, k4v = acc(x + h * k3x);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
  }
  EXPECT_NEAR(R()(1, 6), x, 1e-7);
  EXPECT_NEAR(R()(2, 6), v, 1e-10);
  EXPECT_NEAR(R()(1, 6), -457.39343, 1e-5);
  EXPECT_NEAR(R()(1, 1), std::cos(1.0), 1e-12);
  EXPECT_NEAR(R()(3, 4), 1000.0, 1e-12);
}

TEST_F(ElementMatrix, RotationPlaneMatrixAndExternalMatrix) {
  add(11, 0.0, 90.0);  // rotation by 90 degrees: x → y, y → −x
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(R()(3, 1), -1.0, 1e-15);
  EXPECT_NEAR(R()(1, 3), 1.0, 1e-15);
  EXPECT_NEAR(R()(1, 1), 0.0, 1e-15);

  table.count = 1;
  const int m = add(9, 1.0, 0.0);  // plane matrix with R(1,2) = 1000: a drift without length
  table.param(m, 6) = 1000.0;
  table.param(m, 7) = 1.0;
  run();
  EXPECT_EQ(R()(1, 2), 1000.0);
  EXPECT_EQ(b.path_position, 0.0);

  table.count = 1;
  add(12, 250.0, 0.0, 3);  // external matrix 3, still the unit map of INITB
  p.EXTERNAL_MATRICES.at(3, 1, 2) = 7.0;
  p.EXTERNAL_MATRICES.at(3, 1, 7) = 0.5;
  run();
  EXPECT_EQ(R()(1, 2), 7.0);
  EXPECT_EQ(b.running_trajectory[0], 0.5);
  EXPECT_EQ(b.path_position, 250.0);
  // Numbers outside 1..10 are passed over: no matrix and no length.
  for (int k : {11, 0, -2}) {
    table.subtype(2) = k;
    run();
    EXPECT_EQ(R()(1, 2), 0.0);
    EXPECT_EQ(b.path_position, 0.0);
  }
}

TEST_F(ElementMatrix, MultipoleKicksNormalAndSkew) {
  add(21, 0.0, 0.02, 2);  // normal quadrupole kick: x' += k·x, y' −= k·y
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(R()(2, 1), 0.02);
  EXPECT_EQ(R()(4, 3), -0.02);
  table.type(2) = 22;  // skew: x' −= k·y, y' −= k·x
  run();
  EXPECT_EQ(R()(2, 3), -0.02);
  EXPECT_EQ(R()(4, 1), -0.02);
  EXPECT_EQ(R()(2, 1), 0.0);
  EXPECT_FALSE(c.UNCOUPLED);
}

TEST_F(ElementMatrix, SextupoleAndSixteenPoleKickTheTrajectoryByTheirPowerOfPosition) {
  c.CALC_ORDER = 8;
  add(21, 0.0, 0.001, 3);
  b.start_trajectory = {2.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(b.running_trajectory[1], 0.001 * (4.0 - 1.0), 1e-15);
  EXPECT_NEAR(b.running_trajectory[3], -0.001 * 2 * 2.0 * 1.0, 1e-15);
  // Order 8: x' += k·Re(z⁷), y' −= k·Im(z⁷), its own kick and no other element's.
  table.subtype(2) = 8;
  b.start_trajectory = {1.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  run();
  // (1 + i)^7 = 8 − 8i
  EXPECT_NEAR(b.running_trajectory[1], 0.008, 1e-15);
  EXPECT_NEAR(b.running_trajectory[3], 0.008, 1e-15);
}

TEST_F(ElementMatrix, BuncherOnPhaseKicksLinearlyAndLeavesDpAlone) {
  const int g = add(15, 0.0, 0.002);
  table.param(g, 7) = 108.48;  // MHz
  ASSERT_EQ(run(), 0);
  const double beta = 0.3;
  EXPECT_EQ(R()(6, 5), 0.002);
  EXPECT_NEAR(R()(2, 1), -(2.0 - beta * beta) / 4.0 * 0.002, 1e-15);
  EXPECT_EQ(R()(4, 3), R()(2, 1));
  // Off phase the trajectory's dp/p changes by s·sin(kz)/k exactly.
  b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 5.0, 0.0};
  run();
  const double k = -108.48 * 0.0020958450219584913 / 30.0;
  EXPECT_NEAR(b.running_trajectory[5], 0.002 * std::sin(k * 5.0) / k, 1e-15);
}

TEST_F(ElementMatrix, ControlElementShiftsAndMonitorRecords) {
  c.CALCULATION_MODE = 1;
  const int shift = add(16, 2.0, 1.0, -14);
  table.param(shift, 6) = 0.5;
  const int monitor = add(29);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(b.running_trajectory[0], -1.0);
  EXPECT_NEAR(b.running_trajectory[1], M_PI / 360.0, 1e-15);
  EXPECT_EQ(b.running_trajectory[4], -2.0);
  EXPECT_EQ(table.param(monitor, 4), -1.0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(R()(i, i), 1.0);
}

TEST_F(ElementMatrix, MagnetsAreSymplectic) {
  // x-y part of quadrupoles, dipoles with field index, pole faces and a solenoid in one line.
  add(16, 0.0, 0.0, 7);
  table.param(2, 7) = 0.3;
  add(7, 12.0, 0.0);
  table.param(3, 7) = 20.0;
  dipole(25.0, 2000.0);
  add(7, -8.0, 0.0);
  quad(0.002, 300.0);
  add(23, 400.0, 0.0007);
  quad(-0.0015, 250.0);
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(det4(R()), 1.0, 1e-12);
  // The whole 6x6 map keeps the symplectic form of (x, x'), (y, y'), (l, dp/p).
  Matrix6 J;
  for (int k = 1; k <= 5; k += 2) {
    J(k, k + 1) = 1.0;
    J(k + 1, k) = -1.0;
  }
  Matrix6 Rt;
  MATTRN(Rt, R(), 6, 6);
  const Matrix6 form = product(Rt, product(J, R()));
  expect_matrix(form, J, 1e-11);
}

}  // namespace
}  // namespace tarvo::testing

// The first-order matrix of each element kind against the textbook matrix written here from the
// physics (or integrated numerically from its equation of motion), and the symplecticity of the
// magnets.
#include <array>
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "optics/matrix_algebra.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

using ElementMatrix = OpticsLine;

// A line of either build inside a test.
struct Line : OpticsLine {
  using OpticsLine::OpticsLine;
  void TestBody() override {}
};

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

// Exact trackers of one ray through an electric field, in units where c = 1 and the particle's
// mass is 1 (momenta are βγ, lengths mm); a ray is (x, x', l, δ): mm, rad, mm ahead of the
// reference (l = −β·c·Δt), and dp/p outside the field. The potential energy is 0 on the reference
// trajectory and outside the field, so a ray's energy inside is its energy outside minus it.
using Ray = std::array<double, 4>;

// Fourth-order Runge-Kutta over n steps of h for a state of three values.
template <typename F>
std::array<double, 3> runge_kutta(F f, std::array<double, 3> y, double h, int n) {
  auto add = [](const std::array<double, 3>& a, const std::array<double, 3>& d, double c) {
    return std::array<double, 3>{a[0] + c * d[0], a[1] + c * d[1], a[2] + c * d[2]};
  };
  for (int i = 0; i < n; ++i) {
    const auto k1 = f(y), k2 = f(add(y, k1, h / 2)), k3 = f(add(y, k2, h / 2)), k4 = f(add(y, k3, h));
    for (int j = 0; j < 3; ++j) y[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
  }
  return y;
}

// A cylindrical electric deflector bending by Theta (rad) on the radius rho (mm): the radial force
// −k/r with k = p0·v0 holds the reference on r = rho. Integrated over the bend angle θ in polar
// coordinates: dr/dθ = r·p_r/p_θ, dp_r/dθ = p_θ − k/v_θ, dt/dθ = r/v_θ, with p_θ = L/r from the
// angular momentum L and the energy W − k·ln(r/rho).
Ray deflector_ray(double beta, double rho, double Theta, const Ray& in) {
  const double gamma = 1.0 / std::sqrt(1.0 - beta * beta), p0 = beta * gamma, k = p0 * beta;
  const double p_out = p0 * (1.0 + in[3]);
  const double W = std::sqrt(p_out * p_out + 1.0);
  auto energy = [&](double r) { return W - k * std::log(r / rho); };
  const double r0 = rho + in[0];
  const double E0 = energy(r0), p = std::sqrt(E0 * E0 - 1.0), alpha = std::atan(in[1]);
  const double L = r0 * p * std::cos(alpha);
  auto f = [&](const std::array<double, 3>& y) {
    const double r = y[0], p_theta = L / r, v_theta = p_theta / energy(r);
    return std::array<double, 3>{r * y[1] / p_theta, p_theta - k / v_theta, r / v_theta};
  };
  const int n = 20000;
  const auto y = runge_kutta(f, {r0, p * std::sin(alpha), 0.0}, Theta / n, n);
  return {y[0] - rho, y[1] / (L / y[0]), Theta * rho - beta * y[2], in[3]};
}

// A Wien filter of strength K (1/mm) and length L (mm): the magnetic field qB = K·γ·p0 across the
// electric field qE = v0·qB along x, integrated over the axis s: dx/ds = p_x/p_s,
// dp_x/ds = (qE − v_s·qB)/v_s, dt/ds = 1/v_s, with the energy W + qE·x.
Ray wien_ray(double beta, double K, double L, const Ray& in) {
  const double gamma = 1.0 / std::sqrt(1.0 - beta * beta), p0 = beta * gamma;
  const double qB = K * gamma * p0, qE = beta * qB;
  const double p_out = p0 * (1.0 + in[3]);
  const double W = std::sqrt(p_out * p_out + 1.0);
  auto energy = [&](double x) { return W + qE * x; };
  const double E0 = energy(in[0]), p = std::sqrt(E0 * E0 - 1.0), alpha = std::atan(in[1]);
  auto p_s = [&](const std::array<double, 3>& y) {
    const double E = energy(y[0]);
    return std::sqrt(E * E - 1.0 - y[1] * y[1]);
  };
  auto f = [&](const std::array<double, 3>& y) {
    const double ps = p_s(y), v_s = ps / energy(y[0]);
    return std::array<double, 3>{y[1] / ps, (qE - v_s * qB) / v_s, 1.0 / v_s};
  };
  const int n = 20000;
  const auto y = runge_kutta(f, {in[0], p * std::sin(alpha), 0.0}, L / n, n);
  return {y[0], y[1] / p_s(y), L - beta * y[2], in[3]};
}

// The linear map of a tracker about the reference ray by central differences: J[i][j] = ∂ray_i/∂in_j
// over (x, x', l, δ), the l column being the identity's.
template <typename Track>
std::array<Ray, 4> linear_map(Track track) {
  const Ray steps{1e-3, 1e-6, 1.0, 1e-6};
  std::array<Ray, 4> J{};
  for (int j : {0, 1, 3}) {
    Ray plus{}, minus{};
    plus[static_cast<std::size_t>(j)] = steps[static_cast<std::size_t>(j)];
    minus[static_cast<std::size_t>(j)] = -steps[static_cast<std::size_t>(j)];
    const Ray a = track(plus), b = track(minus);
    for (int i = 0; i < 4; ++i)
      J[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          (a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) / (2.0 * steps[static_cast<std::size_t>(j)]);
  }
  J[2][2] = 1.0;
  return J;
}

// The program's entries of the bending plane against the tracked map: (x, x', l, δ) are rows and
// columns 1, 2, 5, 6.
void expect_tracked_map(const Matrix6& R, const std::array<Ray, 4>& J, double tolerance) {
  const int index[4] = {1, 2, 5, 6};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double expected = J[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      EXPECT_NEAR(R(index[i], index[j]), expected, tolerance * (1.0 + std::fabs(expected)))
          << "R(" << index[i] << "," << index[j] << ")";
    }
}

// β of carbon 12 at 5 MeV/u, in % of c.
double velocity_at_5_MeV_per_u() {
  const double gamma = 1.0 + 5.0 / 931.494043;
  return 100.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// The cylindrical electric deflector (90 degrees on 1 m) against the field integration, in both
// builds: it focuses with (2 − β²)/ρ², disperses and lengthens by (2 − β²) times what a magnetic
// bend of that focusing would, and is a drift of its arc across. Bending the other way (a negative
// angle) mirrors the bending plane, over the same arc.
TEST(ElectricDeflector, IsTheCylindricalDeflectorOfTheFieldIntegration) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    SCOPED_TRACE(v == BuildVariant::Later ? "later build" : "earlier build");
    Line line(v);
    line.b.velocity = velocity_at_5_MeV_per_u();
    const double beta = line.b.velocity / 100.0, rho = 1000.0, Theta = M_PI / 2;
    const int e = line.add(25, 90.0, rho);
    ASSERT_EQ(line.run(), ENGINE_DONE);
    const Matrix6 R = line.R();
    expect_tracked_map(R, linear_map([&](const Ray& in) { return deflector_ray(beta, rho, Theta, in); }), 1e-6);
    EXPECT_NEAR(R(1, 1), -0.601, 5e-4);
    EXPECT_NEAR(R(1, 2), 566.7, 0.05);
    EXPECT_NEAR(R(2, 1), -1.127e-3, 5e-7);
    EXPECT_NEAR(R(3, 4), 1570.8, 0.05);
    EXPECT_EQ(R(3, 3), 1.0);
    EXPECT_EQ(R(4, 4), 1.0);
    EXPECT_NEAR(line.b.path_position, rho * Theta, 1e-9);

    line.table.param(e, 4) = -90.0;
    ASSERT_EQ(line.run(), ENGINE_DONE);
    EXPECT_NEAR(line.b.path_position, rho * Theta, 1e-9);
    // The mirror S·R·S, S = diag(−1, −1, 1, 1, 1, 1): the entries between x, x' and the rest change sign.
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        const double sign = (i <= 2) != (j <= 2) ? -1.0 : 1.0;
        EXPECT_NEAR(line.R()(i, j), sign * R(i, j), 1e-9 * (1.0 + std::fabs(R(i, j)))) << "R(" << i << "," << j << ")";
      }
  }
}

// The Wien filter against the field integration: a particle displaced in x meets another
// potential and so runs with another speed, which gives its R51, R52 and an R56 below L/γ²; the
// map is symplectic (C-12 at 5 MeV/u, K = 0.001/mm, L = 1000 mm).
TEST_F(ElementMatrix, WienFilterIsTheCrossedFieldsOfTheFieldIntegration) {
  b.velocity = velocity_at_5_MeV_per_u();
  const double beta = b.velocity / 100.0, K = 0.001, L = 1000.0;
  add(24, L, K, 4);  // four slices
  ASSERT_EQ(run(), 0);
  expect_tracked_map(R(), linear_map([&](const Ray& in) { return wien_ray(beta, K, L, in); }), 1e-6);
  EXPECT_NEAR(R()(5, 1), 0.837, 5e-4);
  EXPECT_NEAR(R()(5, 2), 457.2, 0.05);
  EXPECT_NEAR(R()(5, 6), 832.5, 0.05);
  EXPECT_NEAR(R()(3, 4), L, 1e-9);
  // R51 = R21·R16 − R11·R26 and R52 = R22·R16 − R12·R26: the symplectic relations.
  EXPECT_NEAR(R()(5, 1), R()(2, 1) * R()(1, 6) - R()(1, 1) * R()(2, 6), 1e-12);
  EXPECT_NEAR(R()(5, 2), R()(2, 2) * R()(1, 6) - R()(1, 2) * R()(2, 6), 1e-9);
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

// The transverse kick of an RF gap from its paraxial fields, E_r = −(r/2)·∂E_z/∂z and
// B_θ = (r/2c²)·∂E_z/∂t: Δx' = −R65·x/(2γ²), which vanishes as β → 1 (1 GeV protons: R65 = 1e-4/mm
// gives R21 = −1.163e-5/mm).
TEST_F(ElementMatrix, BuncherKicksWithTheParaxialFieldsOfTheGap) {
  struct Case {
    double mass, charge, energy;  // u, e, MeV/u
    double s;                     // R65 on phase (1/mm)
  };
  for (const Case& k : {Case{12.0, 6.0, 40.0, 0.002}, Case{238.0, 28.0, 11.4, 0.01}, Case{1.0, 1.0, 1000.0, 1e-4}}) {
    table.count = 1;
    b.mass_number = k.mass;
    b.charge_state = k.charge;
    const double gamma = 1.0 + k.energy / 931.494043;
    b.velocity = 100.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
    const int g = add(15, 0.0, k.s);
    table.param(g, 7) = 108.48;  // MHz
    ASSERT_EQ(run(), 0);
    SCOPED_TRACE(k.energy);
    EXPECT_EQ(R()(6, 5), k.s);
    EXPECT_NEAR(R()(2, 1), -k.s / (2.0 * gamma * gamma), 1e-15);
    EXPECT_EQ(R()(4, 3), R()(2, 1));
  }
  EXPECT_NEAR(R()(2, 1), -1.163e-5, 5e-9) << "1 GeV protons, the last case";
  // Off phase the trajectory's dp/p changes by s·sin(kz)/k exactly.
  table.count = 1;
  b.mass_number = 12.0;
  b.charge_state = 6.0;
  b.velocity = 30.0;
  add(15, 0.0, 0.002);
  table.param(2, 7) = 108.48;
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

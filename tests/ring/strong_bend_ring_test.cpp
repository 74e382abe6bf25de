// Chromaticities, off-momentum tunes and closed orbits of a ring bent by strong dipoles, with the
// exact dipole trajectory, against the same ring tracked in the test through the geometry of its
// dipoles (optics/exact_bend_tracker.h): the closed orbit by Newton steps, the tunes from the
// Jacobian of one turn about it and the chromaticities from their differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "optics/exact_bend_tracker.h"
#include "optics/optics_line.h"
#include "ring/momentum_scan.h"

namespace tarvo::testing {
namespace {

constexpr double PI = std::numbers::pi;

// One FODO cell as the ring's period: QF/2, drift, dipole, drift, QD, drift, dipole, drift, QF/2,
// with dipoles of 9° on 1 m (40 of them close a ring of 20 cells) between drifts of 300 mm and
// quadrupoles of 200 mm, so that the tunes of the cell stay below 1/2. `face` (degrees) gives each
// dipole pole faces of that angle (without a fringe-field gap).
struct StrongBendRing : OpticsLine {
  static constexpr double k = 0.0030, Lq = 200.0, Ld = 300.0, degrees = 9.0, rho = 1000.0;
  double face = 0.0;

  void build(double face_degrees) {
    face = face_degrees;
    c.CALC_DIMENSION = 6;
    p.RUN_FLAGS.EXACT_DIPOLE = true;
    quad(-k, Lq / 2.0);
    bend();
    quad(k, Lq);
    bend();
    quad(-k, Lq / 2.0);
    VARUS(p);
  }
  void bend() {
    drift(Ld);
    if (face != 0.0) add(7, face, rho);
    dipole(degrees, rho);
    if (face != 0.0) add(7, face);
    drift(Ld);
  }

  Ray cell(const Ray& r0) const {
    const double theta = degrees * PI / 180.0, b = face * PI / 180.0;
    auto bent = [&](const Ray& r) { return straight(exact_bend(straight(r, Ld), theta, rho, b, b), Ld); };
    Ray r = thick_quadrupole(r0, -k, Lq / 2.0);
    r = thick_quadrupole(bent(r), k, Lq);
    return thick_quadrupole(bent(r), -k, Lq / 2.0);
  }
};

TEST_F(StrongBendRing, ChromaticityOffMomentumTunesAndOrbitsAreThoseOfTheExactDipoles) {
  for (const double face : {0.0, 4.5}) {
    table.count = 1;
    build(face);
    SCOPED_TRACE(::testing::Message() << "pole faces of " << face << " degrees");
    const RayMap turn = [this](const Ray& r) { return cell(r); };
    auto field = [](const std::vector<double>& W, int r, int f) { return W[static_cast<std::size_t>(7 + 11 * (r - 1) + f - 1)]; };

    // The chromaticity of the ring summary: two points at dp/p = ±0.0005, (ΔQ/Q)/(Δp/p) with Q
    // their mean.
    std::vector<double> W(27 + 11 * 2);
    ASSERT_EQ(QDIA(p, -0.0005, 0.001, 2, W), 0);
    for (int plane = 0; plane < 2; ++plane) {
      const double Qm = tune_below_half(turn, -0.0005, plane), Qp = tune_below_half(turn, 0.0005, plane);
      const double xi = (Qp - Qm) / ((Qp + Qm) * 0.5 * 0.001);
      EXPECT_NEAR(field(W, 1, 9 + plane), xi, 1e-4 * std::fabs(xi)) << "plane " << plane;
    }

    // A scan over ±0.3 %: the tunes and the closed orbit of every point.
    std::vector<double> S(27 + 11 * 3);
    ASSERT_EQ(QDIA(p, -0.003, 0.003, 3, S), 0);
    for (int r = 1; r <= 3; ++r) {
      const double d = -0.003 + 0.003 * (r - 1);
      EXPECT_NEAR(field(S, r, 1), tune_below_half(turn, d, 0), 1e-8) << "Qh at " << d;
      EXPECT_NEAR(field(S, r, 2), tune_below_half(turn, d, 1), 1e-8) << "Qv at " << d;
      const Ray orbit = closed_orbit(turn, d);
      EXPECT_NEAR(field(S, r, 3), orbit[0], 1e-7) << "orbit x at " << d;
      EXPECT_NEAR(field(S, r, 4), orbit[1], 1e-10) << "orbit x' at " << d;
    }
  }
}

// The ring coupled by a thin skew quadrupole behind the first dipole (where the dispersion moves
// the off-momentum orbit through it) and a solenoid in front of the last half quadrupole: the
// closed orbit of another momentum leaves the bending plane, and the dipoles' maps about it couple
// the planes. The tracker's maps of the two: the skew kick x' −= k·y, y' −= k·x and the hard-edge
// solenoid of strength K (the planes turned by θ = K·L while each focuses: C·M on the diagonal,
// ±S·M off it, M = ((C, S/K), (−K·S, C)), C = cos θ, S = sin θ), both with k, K scaled by 1/(1 + δ).
struct CoupledStrongBendRing : StrongBendRing {
  static constexpr double ks = 2e-4, Ks = 4e-4, Ls = 200.0;  // 1/mm, 1/mm, mm

  void build_coupled(double face_degrees) {
    face = face_degrees;
    // Plot ranges of 40 mm and 20 mrad: a particle tracked through the multipole counts as lost
    // beyond 100 times them.
    for (int n = 1; n <= 4; ++n) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(n)] = n % 2 == 1 ? 40.0f : 0.02f;
    c.CALC_DIMENSION = 6;
    p.RUN_FLAGS.EXACT_DIPOLE = true;
    quad(-k, Lq / 2.0);
    bend();
    add(22, 0.0, ks, 2);
    quad(k, Lq);
    bend();
    add(23, Ls, Ks);
    quad(-k, Lq / 2.0);
    VARUS(p);
  }

  static Ray skew(Ray r, double k) {
    const double kd = k / (1.0 + r[4]);
    const double x = r[0], y = r[2];
    r[1] -= kd * y;
    r[3] -= kd * x;
    return r;
  }
  static Ray solenoid(const Ray& r, double K0, double L) {
    const double K = K0 / (1.0 + r[4]), theta = K * L;
    const double C = std::cos(theta), S = std::sin(theta);
    const double M[2][2] = {{C, S / K}, {-K * S, C}};
    Ray o = r;
    for (int a = 0; a < 2; ++a) {
      const std::size_t i = static_cast<std::size_t>(a);
      o[i] = C * (M[a][0] * r[0] + M[a][1] * r[1]) + S * (M[a][0] * r[2] + M[a][1] * r[3]);
      o[i + 2] = -S * (M[a][0] * r[0] + M[a][1] * r[1]) + C * (M[a][0] * r[2] + M[a][1] * r[3]);
    }
    return o;
  }

  Ray coupled_cell(const Ray& r0) const {
    const double theta = degrees * PI / 180.0, b = face * PI / 180.0;
    auto bent = [&](const Ray& r) { return straight(exact_bend(straight(r, Ld), theta, rho, b, b), Ld); };
    Ray r = thick_quadrupole(r0, -k, Lq / 2.0);
    r = thick_quadrupole(skew(bent(r), ks), k, Lq);
    return thick_quadrupole(solenoid(bent(r), Ks, Ls), -k, Lq / 2.0);
  }
};

// The closed orbit in all four transverse coordinates at the momentum deviation d, by Newton steps
// on the Jacobian of the turn.
Ray closed_orbit_4d(const RayMap& turn, double d) {
  Ray r{0.0, 0.0, 0.0, 0.0, d};
  for (int n = 0; n < 10; ++n) {
    const auto J = jacobian(turn, r);
    const Ray e = turn(r);
    double a[4][5];
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 4; ++j) a[i][j] = J[i][j] - (i == j ? 1.0 : 0.0);
      a[i][4] = r[i] - e[i];
    }
    for (int c = 0; c < 4; ++c) {
      int pivot = c;
      for (int q = c + 1; q < 4; ++q)
        if (std::fabs(a[q][c]) > std::fabs(a[pivot][c])) pivot = q;
      for (int j = 0; j < 5; ++j) std::swap(a[c][j], a[pivot][j]);
      for (int q = 0; q < 4; ++q) {
        if (q == c) continue;
        const double f = a[q][c] / a[c][c];
        for (int j = c; j < 5; ++j) a[q][j] -= f * a[c][j];
      }
    }
    for (std::size_t i = 0; i < 4; ++i) r[i] += a[i][4] / a[i][i];
  }
  return r;
}

// The tunes (below 1/2) of the two eigen-modes of the turn's Jacobian J about the closed orbit:
// a symplectic 4×4 map has the eigenvalues e^(±iμ1), e^(±iμ2), and t = 2 cos μ solves
// t² − tr(J)·t + (tr(J)² − tr(J²))/2 − 2 = 0. The mostly horizontal mode is the one whose t lies
// nearer to the trace of the horizontal block.
std::array<double, 2> eigen_tunes(const RayMap& turn, double d) {
  const auto J = jacobian(turn, closed_orbit_4d(turn, d));
  double tr = 0.0, tr2 = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    tr += J[i][i];
    for (std::size_t k = 0; k < 4; ++k) tr2 += J[i][k] * J[k][i];
  }
  const double root = std::sqrt(tr * tr - 4.0 * ((tr * tr - tr2) / 2.0 - 2.0));
  double t1 = (tr + root) / 2.0, t2 = (tr - root) / 2.0;
  const double tx = J[0][0] + J[1][1];
  if (std::fabs(t2 - tx) < std::fabs(t1 - tx)) std::swap(t1, t2);
  return {std::acos(t1 / 2.0) / (2.0 * PI), std::acos(t2 / 2.0) / (2.0 * PI)};
}

// On the coupled ring the chromaticities of the two modes (from their tunes at dp/p = ±0.0005 about
// each momentum's closed orbit) are those of the tracked turn: the dipoles' maps about an orbit off
// their bending plane couple the planes as the tracker's Jacobian does.
TEST_F(CoupledStrongBendRing, ChromaticityOfTheModesIsThatOfTheTrackedTurn) {
  for (const double face : {0.0, 4.5}) {
    table.count = 1;
    build_coupled(face);
    SCOPED_TRACE(::testing::Message() << "pole faces of " << face << " degrees");
    const RayMap turn = [this](const Ray& r) { return coupled_cell(r); };
    ASSERT_GT(std::fabs(closed_orbit_4d(turn, 0.0005)[2]), 1e-3);  // the orbit leaves the bending plane
    std::vector<double> W(27 + 11 * 2);
    ASSERT_EQ(QDIA(p, -0.0005, 0.001, 2, W), 0);
    const auto Qm = eigen_tunes(turn, -0.0005), Qp = eigen_tunes(turn, 0.0005);
    for (std::size_t mode = 0; mode < 2; ++mode) {
      const double xi = (Qp[mode] - Qm[mode]) / ((Qp[mode] + Qm[mode]) * 0.5 * 0.001);
      const double listed = W[static_cast<std::size_t>(7 + 9 + mode - 1)];
      EXPECT_NEAR(listed, xi, 1e-4 * std::fabs(xi)) << "mode " << mode;
    }
  }
}

}  // namespace
}  // namespace tarvo::testing

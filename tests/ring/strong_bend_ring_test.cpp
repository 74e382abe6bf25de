// Chromaticities, off-momentum tunes and closed orbits of a ring bent by strong dipoles, with the
// exact dipole trajectory, against the same ring tracked in the test through the geometry of its
// dipoles (optics/exact_bend_tracker.h): the closed orbit by Newton steps, the tunes from the
// Jacobian of one turn about it and the chromaticities from their differences.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvo::testing

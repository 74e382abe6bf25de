// The path difference l of single rays: a ray that covers the path S at the velocity β where the
// reference covers L at β0 arrives ahead by l = L − (β0/β)·S (l = β0·c·Δt, positive ahead). The
// values are formed here from the particle's kinematics and the ray's geometry: β from βγ =
// β0γ0·(1 + dp/p) or from the kinetic energy per u, S from the straight line, from the path
// integrated along the textbook solution in a quadrupole and from the circle in a sector dipole.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "optics/beam_definition.h"
#include "optics/matrix_engine.h"
#include "optics/optics_line.h"
#include "ring/cloud_transport.h"

namespace tarvo::testing {
namespace {

using FlightLine = OpticsLine;

// β of a particle whose βγ is β0γ0·(1 + dp).
double beta_at(double beta0, double dp) {
  const double bg = beta0 / std::sqrt(1.0 - beta0 * beta0) * (1.0 + dp);
  return bg / std::sqrt(1.0 + bg * bg);
}

// β of an ion of kinetic energy T per u (MeV/u): γ = 1 + T/931.494043.
double beta_of_energy(double T) {
  const double gamma = 1.0 + T / 931.494043;
  return std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// The path of a ray through a quadrupole of K = k² (1/mm²) over L, focusing in x (a negative
// strength) and defocusing in y, from the textbook solution, by Simpson's rule over 2000 steps: S = ∫ √(1 + x'² + y'²) ds.
double quadrupole_path(double K, double L, double x0, double xp0, double y0, double yp0) {
  const double w = std::sqrt(K);
  auto slope_sq = [&](double s) {
    const double xp = -x0 * w * std::sin(w * s) + xp0 * std::cos(w * s);
    const double yp = y0 * w * std::sinh(w * s) + yp0 * std::cosh(w * s);
    return std::sqrt(1.0 + xp * xp + yp * yp);
  };
  const int n = 2000;
  const double h = L / n;
  double sum = slope_sq(0.0) + slope_sq(L);
  for (int i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * slope_sq(i * h);
  return sum * h / 3.0;
}

// The arc of a ray that enters a sector dipole of angle θ and radius ρ (square faces) on the
// reference, along it, with the momentum deviation dp: it runs on the circle of radius
// R = ρ(1 + dp) that touches the reference circle at the entrance, to the exit face, the radial
// line at θ through the reference circle's centre. Entrance at the origin, direction +Z, centres
// at (−ρ, 0) and (−R, 0); the face is (−ρ + t·cos θ, t·sin θ), and the ray's circle meets it where
// t² + 2t(R − ρ)cos θ + (R − ρ)² − R² = 0.
double sector_arc(double theta, double rho, double dp) {
  const double R = rho * (1.0 + dp), d = R - rho;
  const double t = -d * std::cos(theta) + std::sqrt(d * d * std::cos(theta) * std::cos(theta) - d * d + R * R);
  const double phi = std::atan2(t * std::sin(theta), d + t * std::cos(theta));
  return R * phi;
}

TEST_F(FlightLine, ExactRayGainsLOfItsOwnVelocity) {
  b.velocity = 28.4;
  const double beta0 = 0.284;
  struct Case {
    const char* what;
    int type;         // 2 drift, 3 quadrupole, 5 dipole
    double L, k;      // length (mm; dipole: degrees) and strength (quadrupole 1/mm; dipole radius mm)
    double x, xp, y, yp, dp;
  };
  const Case cases[] = {
      {"drift, dp/p +5 %", 2, 10000.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.05},
      {"drift, dp/p -5 %", 2, 10000.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.05},
      {"drift with slopes", 2, 10000.0, 0.0, 1.0, 0.01, -2.0, -0.005, 0.01},
      {"quadrupole on the axis", 3, 500.0, -0.002, 0.0, 0.0, 0.0, 0.0, 0.05},
      {"quadrupole off the axis", 3, 500.0, -0.002, 5.0, 0.002, 3.0, -0.001, -0.02},
      {"exact dipole, dp/p +5 %", 5, 30.0, 2000.0, 0.0, 0.0, 0.0, 0.0, 0.05},
      {"exact dipole, dp/p -3 %", 5, 30.0, 2000.0, 0.0, 0.0, 0.0, 0.0, -0.03},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    table.count = 1;
    const int i = add(k.type, k.L, k.k);
    table.param(i, 6) = table.param(i, 7) = 100.0;  // the quadrupole bounds its lengthening by its aperture
    p.RUN_FLAGS.EXACT_DIPOLE = k.type == 5;
    b.start_trajectory = {k.x, k.xp, k.y, k.yp, 0.0, k.dp};
    ASSERT_EQ(run(), 0);
    const double w = beta0 / beta_at(beta0, k.dp);  // β0/β
    double L = k.L, S = 0.0;
    switch (k.type) {
      case 2: S = k.L * std::sqrt(1.0 + k.xp * k.xp + k.yp * k.yp); break;
      // The quadrupole's strength follows the momentum: K = k²/(1 + dp/p).
      case 3: S = quadrupole_path(k.k * k.k / (1.0 + k.dp), k.L, k.x, k.xp, k.y, k.yp); break;
      case 5: {
        const double theta = k.L * std::numbers::pi / 180.0;
        L = theta * k.k;
        S = sector_arc(theta, k.k, k.dp);
        break;
      }
    }
    EXPECT_NEAR(b.running_trajectory[4], L - w * S, 1e-4);
  }
  // The figures of a 10 m drift: +436.904 mm and -484.845 mm, where l linear in dp/p gave +455.9
  // and -463.3.
  table.count = 1;
  drift(10000.0);
  b.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, 0.05};
  ASSERT_EQ(run(), 0);
  EXPECT_NEAR(b.running_trajectory[4], 436.904, 1e-3);
  // The same particles in a cloud.
  c.CALCULATION_MODE = 2;
  CloudStore& cloud = p.CLOUD_STORE;
  cloud.count = 2;
  for (auto& store : cloud.clouds) store.assign(5, CloudParticle{});
  cloud.clouds[0][1].x = {0.0, 0.0, 0.0, 0.0, 0.0, 0.05};
  cloud.clouds[0][2].x = {0.0, 0.0, 0.0, 0.0, 0.0, -0.05};
  MATRIX_W(p, -1);
  EXPECT_NEAR(cloud.clouds[1][1].x[4], 10000.0 * (1.0 - beta0 / beta_at(beta0, 0.05)), 1e-6);
  EXPECT_NEAR(cloud.clouds[1][2].x[4], 10000.0 * (1.0 - beta0 / beta_at(beta0, -0.05)), 1e-6);
}

// A separate particle of another charge state at the reference's energy per u has the reference's
// velocity: its deviation of rigidity (+20 %) bends it, but it stays level with the reference, and
// the drift's R56 is L/γ² of its own velocity. At another energy it runs ahead or behind by its
// own velocity.
TEST_F(FlightLine, SeparateParticleGainsLFromItsVelocity) {
  struct Case {
    double energy;  // MeV/u of the separate particle C-12 5+
  };
  for (const Case k : {Case{5.0}, Case{6.0}, Case{4.5}}) {
    SCOPED_TRACE(::testing::Message() << k.energy << " MeV/u");
    table.count = 1;
    drift(2000.0);
    c.SEPARATE_PARTICLE = false;
    b.SEPARATE_PARTICLE = ParticleSet{};
    b.start_trajectory = {};
    KART(p, 12.0, 6.0);
    KBET(p, -5.0);
    c.SEPARATE_PARTICLE = true;
    define_separate_particle(p);
    b.SEPARATE_PARTICLE.energy = k.energy;
    KART(p, 12.0, 5.0);
    ASSERT_GT(b.start_trajectory[5], 0.1);  // the rigidity deviation
    ASSERT_EQ(run(), 0);
    const double beta0 = beta_of_energy(5.0), beta = beta_of_energy(k.energy);
    EXPECT_NEAR(b.running_trajectory[4], 2000.0 * (1.0 - beta0 / beta), 1e-6);
    EXPECT_NEAR(R()(5, 6), 2000.0 * (1.0 - beta * beta), 1e-6);
  }
}

}  // namespace
}  // namespace tarvo::testing

// Ring lines for the tests of the ring optics: a thin-lens FODO ring of N cells started in the
// middle of QF, optionally with sector dipoles in the drifts, built on the engine's test line.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "optics/optics_line.h"
#include "program/program.h"

namespace tarvo::testing {

inline constexpr double PI = std::numbers::pi;

struct RingLine : OpticsLine {
  double L = 1000.0;  // mm, quadrupole spacing
  double f = 1000.0;  // mm, focal length of a full quadrupole
  int cells = 8;

  explicit RingLine(BuildVariant variant = BuildVariant::Later) : OpticsLine(variant) {
    c.CALC_DIMENSION = 6;
    // Plot ranges of 40 mm and 20 mrad: a tracked particle counts as lost beyond 100 times them.
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
  }

  // A thin quadrupole: x' += k·x (k = −1/f focuses horizontally).
  int thin_quad(double k) { return add(3, 0.0, k); }

  // Cell: QF/2, drift, QD, drift, QF/2; with `bend_degrees` ≠ 0 each drift is a sector dipole of
  // that angle and of the drift's length.
  void build(double bend_degrees = 0.0) {
    for (int n = 0; n < cells; ++n) {
      thin_quad(-1.0 / (2.0 * f));
      gap(bend_degrees);
      thin_quad(1.0 / f);
      gap(bend_degrees);
      thin_quad(-1.0 / (2.0 * f));
    }
    VARUS(p);
  }
  void gap(double degrees) {
    if (degrees == 0.0) {
      drift(L);
      return;
    }
    const double theta = degrees * PI / 180.0;
    dipole(degrees, L / theta);
  }

  // The textbook phase advance per cell of the thin FODO: sin(μ/2) = L/(2f).
  double mu() const { return 2.0 * std::asin(L / (2.0 * f)); }
  // β in the middle of QF.
  double beta_F() const { return 2.0 * L * (1.0 + std::sin(mu() / 2.0)) / std::sin(mu()); }
};

// A one-turn matrix of two known eigen-modes: M = V·U·V⁻¹, where U holds the uncoupled blocks of
// the modes (the x block a rotation of phase advance mu_a on β = 8 m, α = 0.4, or with
// `hyperbolic` a reflected stretch −e^(±mu_a) on the same β; the y block a rotation of mu_b on
// β = 5 m, α = −0.2) and V turns the planes into each other by the angle theta (x → x·cos θ +
// y·sin θ, the angles alike), which is symplectic and couples them. U's blocks are the modes by
// construction; mode a lives mostly in x while |θ| < 45°. Lengths in mm, angles in rad.
inline Matrix6 coupled_turn(double mu_a, double mu_b, double theta, bool hyperbolic = false) {
  Matrix6 U = Matrix6::identity();
  const auto block = [&](int u, double mu, double beta, double alpha) {
    const double gamma = (1.0 + alpha * alpha) / beta;
    U(u, u) = std::cos(mu) + alpha * std::sin(mu);
    U(u, u + 1) = beta * std::sin(mu);
    U(u + 1, u) = -gamma * std::sin(mu);
    U(u + 1, u + 1) = std::cos(mu) - alpha * std::sin(mu);
  };
  if (hyperbolic) {
    U(1, 1) = U(2, 2) = -std::cosh(mu_a);
    U(1, 2) = -8000.0 * std::sinh(mu_a);
    U(2, 1) = -std::sinh(mu_a) / 8000.0;
  } else {
    block(1, mu_a, 8000.0, 0.4);
  }
  block(3, mu_b, 5000.0, -0.2);
  Matrix6 V = Matrix6::identity(), W = Matrix6::identity();
  const double c = std::cos(theta), s = std::sin(theta);
  for (int u = 1; u <= 2; ++u) {
    V(u, u) = V(u + 2, u + 2) = W(u, u) = W(u + 2, u + 2) = c;
    V(u, u + 2) = W(u + 2, u) = s;
    V(u + 2, u) = W(u, u + 2) = -s;
  }
  return product(product(V, U), W);
}

// The central ray through a line of drifts, thin quadrupoles and steering kicks as the thin-lens
// optics moves it (drift x += L·x', thin quadrupole x' += k·x, kick x' += θ), from a ray of 0 at
// the start: position (mm) and angle (rad) at the entrance of element `at` (at the end for 0).
inline std::pair<double, double> hand_orbit(const ElementTable& table, int at) {
  double x = 0.0, xp = 0.0;
  for (int e = 2; e <= table.count && e != at; ++e) {
    switch (table.type(e)) {
      case 2: x += table.param(e, 4) * xp; break;
      case 3: xp += table.param(e, 5) * x; break;
      case 21: xp += table.param(e, 5); break;
      default: break;
    }
  }
  return {x, xp};
}

}  // namespace tarvo::testing

namespace tarvo::testing {

// The Hénon ring: a linear turn (external matrix 1) at the horizontal tune n + 1/3 + δ with β in
// the middle and α = 0, a vertical tune of 0.21, and one thin sextupole x' += k·(x² − y²), kept as
// a line compressed for three turns. S = |k|·β^(3/2) is the normalised strength of the kick; the
// textbook resonance Hamiltonian puts the three unstable fixed points of the three-turn map at the
// normalised radius 8π|δ|/S and gives the separatrix triangle the area 3√3·(4πδ/S)².
struct HenonRing : OpticsLine {
  double beta = 10000.0;   // mm
  double beta_y = 5000.0;  // mm
  double delta = 0.002;
  double k = 1.0e-7;       // rad/mm²

  HenonRing() {
    const double mu = 2.0 * PI * (1.0 + 1.0 / 3.0 + delta), muy = 2.0 * PI * 0.21;
    ExternalMatrices& m = p.EXTERNAL_MATRICES;
    m.at(1, 1, 1) = m.at(1, 2, 2) = std::cos(mu);
    m.at(1, 1, 2) = beta * std::sin(mu);
    m.at(1, 2, 1) = -std::sin(mu) / beta;
    m.at(1, 3, 3) = m.at(1, 4, 4) = std::cos(muy);
    m.at(1, 3, 4) = beta_y * std::sin(muy);
    m.at(1, 4, 3) = -std::sin(muy) / beta_y;
    table.type(1) = 1;  // the start element of a compressed line: a thin lens of strength 0
    add(12, 0.0, 0.0, 1);
    add(21, 0.0, k, 3, "SEXTUPOL");
    c.CALC_DIMENSION = 6;
    c.COMPRESSION_STATE = 1;
    // Phase-space ranges of 100 mm and 10 mrad: the tracking gives a particle up at five times them.
    for (int i = 1; i <= 4; ++i) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(i)] = i % 2 == 1 ? 100.0f : 0.01f;
    // The matched beam of 1 mm·mrad in both planes.
    b.horizontal_emittance = b.vertical_emittance = 1.0;
    b.S(1, 1) = beta / 1000.0;
    b.S(2, 2) = 1.0 / (1000.0 * beta);
    b.S(3, 3) = beta_y / 1000.0;
    b.S(4, 4) = 1.0 / (1000.0 * beta_y);
    VARUS(p);
    c.PERIOD_COUNT = 3;
  }

  double S() const { return std::fabs(k) * std::pow(beta, 1.5); }
  double fixed_point_radius() const { return 8.0 * PI * std::fabs(delta) / S(); }
  // Normalised radius of a horizontal phase-space point.
  double radius(double x, double xp) const { return std::hypot(x / std::sqrt(beta), xp * std::sqrt(beta)); }
};

}  // namespace tarvo::testing

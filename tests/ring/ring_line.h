// Ring lines for the tests of the ring optics: a thin-lens FODO ring of N cells started in the
// middle of QF, optionally with sector dipoles in the drifts, built on the engine's test line.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "optics/optics_line.h"
#include "program/program.h"

namespace tarvo::testing {

inline constexpr double PI = std::numbers::pi;

struct RingLine : OpticsLine {
  double L = 1000.0;  // mm, quadrupole spacing
  double f = 1000.0;  // mm, focal length of a full quadrupole
  int cells = 8;

  RingLine() {
    c.CALC_DIMENSION = 6;
    // Plot ranges of 40 mm and 20 mrad: a tracked particle counts as lost beyond 100 times them.
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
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

}  // namespace tarvo::testing

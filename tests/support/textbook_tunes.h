// The full tunes of a ring of drifts, thick quadrupoles and sector dipoles, found by hand from the
// textbook 2×2 matrices of its elements: the periodic β and α of the one-turn matrix, carried
// element by element, with each element's phase advance atan2(m12, m11·β − m12·α) summed.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "model/element_table.h"

namespace tarvo::testing {

// One element as the program's table holds it: type 2 a drift (parameter 4 the length in mm),
// type 3 a quadrupole (length in mm, strength k in 1/mm; k < 0 focuses in x; of length 0 a thin
// lens x' += k·x, y' −= k·y), type 5 a sector dipole bending in x (angle in degrees, radius in mm).
struct RingElement {
  int type = 2;
  double p4 = 0.0, p5 = 0.0;
};

// A 2×2 transfer matrix of one plane.
struct M2 {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
  M2 after(const M2& a) const {  // this matrix, then a
    return {a.m11 * m11 + a.m12 * m21, a.m11 * m12 + a.m12 * m22, a.m21 * m11 + a.m22 * m21, a.m21 * m12 + a.m22 * m22};
  }
};

// The matrix of one element in plane 1 (x) or 2 (y).
inline M2 textbook_matrix(const RingElement& e, int plane) {
  if (e.type == 5) {
    const double theta = e.p4 * std::numbers::pi / 180.0, rho = e.p5;
    if (plane == 2) return {1, rho * theta, 0, 1};
    return {std::cos(theta), rho * std::sin(theta), -std::sin(theta) / rho, std::cos(theta)};
  }
  const double L = e.p4, k = std::fabs(e.p5), phi = k * L;
  if (e.type == 3 && L == 0.0) return {1, 0, plane == 1 ? e.p5 : -e.p5, 1};
  if (e.type != 3 || k == 0.0) return {1, L, 0, 1};
  if ((e.p5 < 0.0) == (plane == 1)) return {std::cos(phi), std::sin(phi) / k, -k * std::sin(phi), std::cos(phi)};
  return {std::cosh(phi), std::sinh(phi) / k, k * std::sinh(phi), std::cosh(phi)};
}

// The full tune of one plane; NaN for a plane without stable motion.
inline double textbook_tune(const std::vector<RingElement>& ring, int plane) {
  M2 M;
  for (const RingElement& e : ring) M = M.after(textbook_matrix(e, plane));
  const double c = (M.m11 + M.m22) / 2.0;
  if (!(std::fabs(c) < 1.0)) return std::nan("");
  const double s = (M.m12 > 0.0 ? 1.0 : -1.0) * std::sqrt(1.0 - c * c);
  double beta = M.m12 / s, alpha = (M.m11 - M.m22) / (2.0 * s);
  double mu = 0.0;
  for (const RingElement& e : ring) {
    const M2 m = textbook_matrix(e, plane);
    const double gamma = (1.0 + alpha * alpha) / beta;
    mu += std::atan2(m.m12, m.m11 * beta - m.m12 * alpha);
    const double b1 = m.m11 * m.m11 * beta - 2.0 * m.m11 * m.m12 * alpha + m.m12 * m.m12 * gamma;
    const double a1 = -m.m11 * m.m21 * beta + (m.m11 * m.m22 + m.m12 * m.m21) * alpha - m.m12 * m.m22 * gamma;
    beta = b1;
    alpha = a1;
  }
  return mu / (2.0 * std::numbers::pi);
}

// The ring of the switched-on elements 2 to the last of a table.
inline std::vector<RingElement> ring_of(const ElementTable& t) {
  std::vector<RingElement> ring;
  for (int i = 2; i <= t.count; ++i)
    if (t.type(i) > 0) ring.push_back({t.type(i), t.param(i, 4), t.param(i, 5)});
  return ring;
}

}  // namespace tarvo::testing

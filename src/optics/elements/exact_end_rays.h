// The exact end rays of a drift and of a thick quadrupole, written once for the element handlers
// and for the block transport of particle clouds, which must give the same numbers to the last
// bit: each formula keeps the engine's order of operations.
#pragma once

#include <cmath>

namespace tarvo {

// The end x, y and z of a drift of n slices of length l (mm) and the path excess per slice, from
// the entry ray (x, x', y, y', z, dp/p); g = 1/γ². Without the exact terms the excess is 0.
struct DriftEndRay {
  double x, y, z, excess;
};
inline DriftEndRay drift_end_ray(const double* X, int n, double l, double g, bool exact) {
  const double excess = exact ? (X[1] * X[1] + X[3] * X[3]) * l * 0.5 : 0.0;
  return {X[0] + n * l * X[1], X[2] + n * l * X[3], X[4] + n * (g * l * X[5] - excess), excess};
}

// A thick quadrupole of strength k (1/mm, k ≠ 0) over the length L0 (mm): u, u' focus (cos/sin)
// and v, v' defocus (cosh/sinh). The trigonometric values are taken once per element.
struct QuadrupoleEndRay {
  double k = 0.0, L0 = 0.0;
  double c = 1.0, s = 0.0, ch = 1.0, sh = 0.0;

  QuadrupoleEndRay() = default;
  QuadrupoleEndRay(double k_, double L0_)
      : k(k_), L0(L0_), c(std::cos(k_ * L0_)), s(std::sin(k_ * L0_)), ch(std::cosh(k_ * L0_)), sh(std::sinh(k_ * L0_)) {}

  // The end u, u', v, v' and the path lengthening ∫(u'² + v'²)/2 ds, clipped at `limit`.
  void apply(double u, double up, double v, double vp, double limit, double& u1, double& up1, double& v1, double& vp1,
             double& dL) const {
    u1 = c * u + (s / k) * up;
    up1 = c * up - k * s * u;
    v1 = ch * v + (sh / k) * vp;
    vp1 = ch * vp + k * sh * v;
    dL = 0.25 * (u * u * (k * k * L0 - k * s * c) - 2.0 * s * s * u * up + up * up * (s * c / k + L0) +
                 v * v * (k * sh * ch - k * k * L0) + 2.0 * sh * sh * v * vp + vp * vp * (sh * ch / k + L0));
    if (dL > limit) dL = limit;
  }
};

// The path lengthening of a field-free quadrupole (k = 0) over L0.
inline double straight_lengthening(double L0, double xp, double yp) { return 0.5 * L0 * (xp * xp + yp * yp); }

// The end z of a quadrupole: the flight over L0 at dp/p with 1/γ² = g, less the lengthening.
inline double quadrupole_end_z(double z, double dp, double g, double L0, double dL) { return z + dp * g * L0 - dL; }

}  // namespace tarvo

// The exact end rays of a drift and of a thick quadrupole, written once for the element handlers
// and for the block transport of particle clouds, which must give the same numbers to the last
// bit: each formula keeps the engine's order of operations.
#pragma once

#include <cmath>

namespace tarvo {

// The end x, y and z of a drift of n slices of length l (mm) and the path excess per slice, from
// the entry ray (x, x', y, y', z, dp/p); g = 1/γ², lag = 1 − β0/β (element_loop.h). The exact ray
// covers S = l + excess per slice at its own velocity: z gains lag·S − excess. Without the exact
// terms the excess is 0 and z follows the first-order matrix, g·l·dp/p.
struct DriftEndRay {
  double x, y, z, excess;
};
inline DriftEndRay drift_end_ray(const double* X, int n, double l, double g, double lag, bool exact) {
  const double excess = exact ? (X[1] * X[1] + X[3] * X[3]) * l * 0.5 : 0.0;
  const double dz = exact ? lag * (l + excess) - excess : g * l * X[5];
  return {X[0] + n * l * X[1], X[2] + n * l * X[3], X[4] + n * dz, excess};
}

// A thick quadrupole of strength k (1/mm, k ≠ 0) over the length L0 (mm): u, u' focus (cos/sin)
// and v, v' defocus (cosh/sinh). The trigonometric values and the coefficients that depend only
// on k and L0 are taken once per element (each formed as the full expression would form it).
struct QuadrupoleEndRay {
  double k = 0.0, L0 = 0.0;
  double c = 1.0, s = 0.0, ch = 1.0, sh = 0.0;
  double s_k = 0.0, ks = 0.0, sh_k = 0.0, ksh = 0.0;  // s/k, k·s, sh/k, k·sh
  // The coefficients of u², u·u', u'², v², v·v', v'² in the lengthening (over 4).
  double a_uu = 0.0, a_uup = 0.0, a_upup = 0.0, a_vv = 0.0, a_vvp = 0.0, a_vpvp = 0.0;

  QuadrupoleEndRay() = default;
  QuadrupoleEndRay(double k_, double L0_)
      : k(k_), L0(L0_), c(std::cos(k_ * L0_)), s(std::sin(k_ * L0_)), ch(std::cosh(k_ * L0_)), sh(std::sinh(k_ * L0_)) {
    s_k = s / k;
    ks = k * s;
    sh_k = sh / k;
    ksh = k * sh;
    a_uu = k * k * L0 - ks * c;
    a_uup = 2.0 * s * s;
    a_upup = s * c / k + L0;
    a_vv = ksh * ch - k * k * L0;
    a_vvp = 2.0 * sh * sh;
    a_vpvp = sh * ch / k + L0;
  }

  // The end u, u', v, v' and the path lengthening ∫(u'² + v'²)/2 ds
  //   dL = (u²(k²L0 − k s c) − 2 s² u u' + u'²(s c/k + L0) + v²(k sh ch − k²L0) + 2 sh² v v' + v'²(sh ch/k + L0))/4,
  // clipped at `limit`.
  void apply(double u, double up, double v, double vp, double limit, double& u1, double& up1, double& v1, double& vp1,
             double& dL) const {
    quadrupole_end_ray(c, s_k, ks, ch, sh_k, ksh, a_uu, a_uup, a_upup, a_vv, a_vvp, a_vpvp, u, up, v, vp, limit, u1, up1,
                       v1, vp1, dL);
  }

  // The same from the coefficients alone (the block transport holds them as arrays).
  static void quadrupole_end_ray(double c, double s_k, double ks, double ch, double sh_k, double ksh, double a_uu,
                                 double a_uup, double a_upup, double a_vv, double a_vvp, double a_vpvp, double u, double up,
                                 double v, double vp, double limit, double& u1, double& up1, double& v1, double& vp1,
                                 double& dL) {
    u1 = c * u + s_k * up;
    up1 = c * up - ks * u;
    v1 = ch * v + sh_k * vp;
    vp1 = ch * vp + ksh * v;
    dL = 0.25 * (u * u * a_uu - a_uup * u * up + up * up * a_upup + v * v * a_vv + a_vvp * v * vp + vp * vp * a_vpvp);
    if (dL > limit) dL = limit;
  }
};

// The path lengthening of a field-free quadrupole (k = 0) over L0.
inline double straight_lengthening(double L0, double xp, double yp) { return 0.5 * L0 * (xp * xp + yp * yp); }

// The end z of a quadrupole: the ray covers L0 + dL at its own velocity (lag = 1 − β0/β), the
// reference L0.
inline double quadrupole_end_z(double z, double lag, double L0, double dL) { return z + lag * (L0 + dL) - dL; }

}  // namespace tarvo

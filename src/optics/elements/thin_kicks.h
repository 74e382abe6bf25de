// The thin kicks of pole faces and multipoles, written once for the element handlers and for the
// block transport of particle clouds, which must give the same numbers to the last bit: each
// formula keeps the engine's order of operations.
#pragma once

#include <cmath>
#include <complex>

namespace tarvo {

// Edge focusing of a pole face at angle psi (rad) on a radius rho (mm): hp = tan ψ/ρ in the
// bending plane, hq = −tan(ψ − ψc)/ρ in the other, with the fringe-field correction
// ψc = (G − G·k2·G·tan ψ)·(1 + sin²ψ)/cos ψ, G = 2·k1·gap/ρ. tp = tan ψ and A = (1 + sin²ψ)/cos ψ
// are the face's own.
struct EdgeFocusing {
  double hp, hq;
};
// ψ − ψc, whose tangent the other plane takes.
inline double edge_focusing_angle(double psi, double tp, double A, double k1, double k2, double gap, double rho) {
  const double G = k1 * 2.0 * gap / rho;
  const double psi_c = (G - G * k2 * G * tp) * A;
  return psi - psi_c;
}
inline EdgeFocusing edge_focusing(double psi, double tp, double A, double k1, double k2, double gap, double rho) {
  return {tp / rho, -std::tan(edge_focusing_angle(psi, tp, A, k1, k2, gap, rho)) / rho};
}
// dhq/dψ: how the other plane's edge focusing changes with the angle ψ at which the ray crosses the
// face, ψc changing with it: dψc/dψ = −G·k2·G·(1 + tan²ψ)·A + (G − G·k2·G·tan ψ)·dA/dψ with
// dA/dψ = sin ψ·(3 − sin²ψ)/cos²ψ. sp and cp are sin ψ and cos ψ, tan_angle = tan(ψ − ψc).
inline double edge_focusing_slope(double sp, double cp, double tp, double A, double k1, double k2, double gap,
                                  double rho, double tan_angle) {
  const double G = k1 * 2.0 * gap / rho;
  const double dA = (sp * (3.0 - sp * sp)) / (cp * cp);
  const double dpsi_c = -(G * k2 * G) * (1.0 + tp * tp) * A + (G - G * k2 * G * tp) * dA;
  return -((1.0 + tan_angle * tan_angle) * (1.0 - dpsi_c)) / rho;
}

// Order class of multipole order n = 0..10: the fringe-field lens counts as order 4.
inline int multipole_order_class(int n) {
  constexpr int ORDER_CLASS[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 4, 0};
  return ORDER_CLASS[n];
}

struct MultipoleKick {
  double Fx = 0.0, Fy = 0.0;    // angle kicks
  double gxx = 0.0, gxy = 0.0;  // linear terms ∂Fx/∂x, ∂Fx/∂y
  double gd = 0.0, gyd = 0.0;   // angle per unit dp/p
};

// z^m by repeated multiplication.
inline std::complex<double> integer_power(std::complex<double> z, int m) {
  std::complex<double> r(1.0, 0.0);
  for (int i = 0; i < m; ++i) r *= z;
  return r;
}

// The kick of a multipole of order n (1..9; for n = 9 the length L is not 0) and strength k at
// (x, y), normal or skew. Order 1 is a dipole kick; 2..8: F = k·z^(n−1) (Fx = Re, Fy = −Im) and
// its derivative (n−1)·k·z^(n−2); 9 the quadrupole fringe-field lens of length L with the
// horizontal shift `shift` (mm). A skew multipole turns the kick by 90°.
inline MultipoleKick multipole_kick(int n, bool skew, double k, double x, double y, double L, double shift, int dim) {
  MultipoleKick kick;
  if (n == 1) {
    kick.Fx = skew ? -k : k;
    kick.gd = dim == 4 ? 0.0 : -k;
  } else if (n == 9) {
    const double s = x + shift;
    const double K = std::fabs(k) * k * L;
    const double L2 = L * L;
    kick.Fx = K * s * (s * s + 3.0 * y * y) / (12.0 * L2);
    kick.Fy = -K * y * (y * y + 3.0 * s * s) / (12.0 * L2);
    kick.gxx = K * (s * s + y * y) / (4.0 * L2);
    kick.gxy = K * s * y / (2.0 * L2);
  } else {
    const std::complex<double> z(x, y);
    const std::complex<double> zn2 = integer_power(z, n - 2);
    const std::complex<double> f = k * (zn2 * z);
    const std::complex<double> g = static_cast<double>(n - 1) * k * zn2;
    kick.Fx = f.real();
    kick.Fy = -f.imag();
    kick.gxx = g.real();
    kick.gxy = -g.imag();
  }
  if (skew) {
    const double fx = kick.Fx;
    kick.Fx = kick.Fy;
    kick.Fy = -fx;
    const double gxx = kick.gxx;
    kick.gxx = kick.gxy;
    kick.gxy = -gxx;
    kick.gyd = kick.gd;
    kick.gd = 0.0;
  }
  return kick;
}

}  // namespace tarvo

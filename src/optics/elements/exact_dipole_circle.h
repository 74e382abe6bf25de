// The circle and the exit of the exact trajectory through a dipole, written once for N rays at a
// time as arrays: the engine follows one ray (N = 1), the block transport of particle clouds many,
// whose chains of roots and quotients the processor then works on side by side. Each statement is
// the same for every ray, so a ray gets the same numbers to the last bit whatever N. The arc
// functions go in loops of their own, one call per ray, as the engine makes them.
#pragma once

#include <algorithm>
#include <cmath>

#include "optics/elements/exact_dipole_fringe.h"
#include "optics/engine_state.h"

namespace tarvo {

// The values of one visit that do not depend on the ray: the bend Θ = N·(θ·s) of the visit and
// the exit face angle ψ, with their sines and cosines.
struct ExactDipoleAngles {
  double bend = 0.0, sin_bend = 0.0, cos_bend = 1.0;
  double sin_exit = 0.0, cos_exit = 1.0;
};

// N rays of one visit (positive-bend frame). In: the entrance state (offset, slope, cos and sin of
// its angle α, sin and cos of the entrance face angle, path), arctan of the slope, the field ratio
// f, the chromatic factor q0, the cosine of the pitch, the shifted dp/p, 1/γ² and the velocity lag
// 1 − β0/β. Out: the circle
// (radii, y1, y2, F, z = sin of the angle at which the ray crosses the exit face) and the exit.
template <int N>
struct ExactDipoleLanes {
  double offset[N], slope[N], cos_alpha[N], sin_alpha[N], sin_face[N], cos_face[N], path[N];
  double atan_slope[N], f[N], q0[N], cos_pitch[N], delta[N], g[N], lag[N];
  double R1[N], rho_p[N], rho[N], D[N], F[N], y1[N], y2[N], z[N];
  double eps[N], sin_eps[N], cos_eps[N];
  // The exit: offset, slope and path on the exit face, the straight stretch from the face to the
  // reference exit plane, the ray's bend φ over the visit and its path l there, and the distance H
  // of the crossing point from the reference exit point along the exit face.
  double exit_offset[N], exit_slope[N], face_path[N], phi[N], exit_path[N], face_offset[N];
  bool hit[N];
};

// The circles of rays 0..n−1: s the sign of the bend, rho0 the dipole's radius.
template <int N>
void exact_dipole_circles(ExactDipoleLanes<N>& l, int n, double s, double rho0, const ExactDipoleAngles& angles) {
  const double sT = angles.sin_bend, cT = angles.cos_bend;
  const double R0 = s * rho0;
  double u[N], v[N], G[N], C2[N], C[N], w1[N], w2[N];
  for (int k = 0; k < n; ++k) {
    l.rho_p[k] = (rho0 / (l.q0[k] * l.q0[k])) / l.f[k];  // the radius of the ray's helix in space
    // The circle of the ray's projection onto the bending plane.
    l.rho[k] = l.rho_p[k] * l.cos_pitch[k];
    l.R1[k] = s * l.rho[k];
  }
  for (int k = 0; k < n; ++k) {
    const double xe = l.offset[k], R1 = l.R1[k];
    l.D[k] = std::sqrt((R1 * R1 + xe * xe) -
                       (l.cos_alpha[k] * l.cos_face[k] - l.sin_alpha[k] * l.sin_face[k]) * (2.0 * xe * R1));
  }
  for (int k = 0; k < n; ++k)
    u[k] = (l.sin_alpha[k] * l.cos_face[k] + l.cos_alpha[k] * l.sin_face[k]) * (l.offset[k] / l.D[k]);
  for (int k = 0; k < n; ++k) v[k] = std::sqrt(std::max(0.0, 1.0 - u[k] * u[k]));
  // C² = R0² + D² − 2·R0·G, written as (R0 − G)² + D² − G² with D² − G² = (D·(u cos α + v sin α))²:
  // the two centres lie close together for a ray near the reference, and the difference of the
  // squares of the radii would lose the digits of their distance.
  for (int k = 0; k < n; ++k) {
    const double sa = l.sin_alpha[k], ca = l.cos_alpha[k];
    G[k] = (v[k] * ca - u[k] * sa) * l.D[k];
    const double Dn = l.D[k] * (u[k] * ca + v[k] * sa);
    const double c2 = (R0 - G[k]) * (R0 - G[k]) + Dn * Dn;
    C2[k] = c2 < 0.0 ? 0.0 : c2;
  }
  for (int k = 0; k < n; ++k) C[k] = C2[k] > 0.0 ? std::sqrt(C2[k]) : 0.0;
  for (int k = 0; k < n; ++k) {
    const double sa = l.sin_alpha[k], ca = l.cos_alpha[k];
    w1[k] = C[k] > 0.0 ? (u[k] * ca + v[k] * sa) * (l.D[k] / C[k]) : 0.0;
  }
  for (int k = 0; k < n; ++k) {
    // |w1| is at most 1; a ray whose w1 is not a number keeps it and gets no w2.
    const bool outside = w1[k] > 1.0 || w1[k] < -1.0;
    const double w = w1[k] > 1.0 ? 1.0 : w1[k] < -1.0 ? -1.0 : w1[k];
    const double root = outside ? 0.0 : std::sqrt(1.0 - w * w);
    w1[k] = w;
    w2[k] = G[k] > R0 ? -root : root;
  }
  for (int k = 0; k < n; ++k) l.F[k] = std::sqrt((R0 * R0 + C2[k]) - (w1[k] * sT + w2[k] * cT) * (2.0 * C[k] * R0));
  for (int k = 0; k < n; ++k) l.y1[k] = (w2[k] * sT - w1[k] * cT) * (C[k] / l.F[k]);
  for (int k = 0; k < n; ++k) {
    l.y2[k] = std::sqrt(std::max(0.0, 1.0 - l.y1[k] * l.y1[k]));
    l.z[k] = (angles.sin_exit * l.y2[k] + angles.cos_exit * l.y1[k]) * (l.F[k] / l.R1[k]);
  }
}

// The exits of rays 0..n−1 from their circles: s the sign of the bend, rho0 the dipole's radius,
// psi the exit face angle. A ray whose circle does not reach the face's line, or crosses it at no
// angle, has no exit (hit false).
template <int N>
void exact_dipole_exits(ExactDipoleLanes<N>& l, int n, double s, double rho0, double psi,
                        const ExactDipoleAngles& angles) {
  const double R0 = s * rho0;
  const double Theta = angles.bend;
  const double sp = angles.sin_exit, cp = angles.cos_exit;
  for (int k = 0; k < n; ++k) {
    const double z = l.z[k];
    l.eps[k] = z != sp && std::fabs(z) <= 1.0 ? psi - std::asin(z) : 0.0;
  }
  for (int k = 0; k < n; ++k) {
    l.sin_eps[k] = std::sin(l.eps[k]);
    l.cos_eps[k] = std::cos(l.eps[k]);
  }
  for (int k = 0; k < n; ++k) {
    const double se = l.sin_eps[k], ce = l.cos_eps[k], y1 = l.y1[k], y2 = l.y2[k];
    // On a square face the quotient is 0/0 for a ray whose circle is centred on the face's line
    // (y1 = 0, so ε = 0): the ray concentric with the reference, which meets the face at R1 − F
    // from the reference exit (F = R0 then). A ray bent the other way (R1 < 0) keeps the exit on
    // the reference.
    double H = 0.0;
    if (psi != 0.0 || y1 != 0.0)
      H = ((se * y2 + ce * y1) * l.R1[k]) / (sp * y2 + cp * y1);
    else if (l.R1[k] > 0.0)
      H = l.R1[k] - l.F[k] * y2;
    const ExitOnFace on_face = exit_from_face(H, se, ce, sp, cp);
    l.face_offset[k] = H;
    l.exit_offset[k] = on_face.offset;
    l.face_path[k] = on_face.face_path;
    l.exit_slope[k] = on_face.slope;
    const double phi = (l.atan_slope[k] + Theta) - l.eps[k];
    l.phi[k] = phi;
    // The path along the helix, S = φ·ρ/cos λ, covered at the ray's own velocity: l gains
    // lag·S − (S − L), L = Θ·ρ0 the reference's arc.
    const double delta = l.delta[k];
    l.exit_path[k] = (l.path[k] + (phi * (s * l.rho_p[k])) * l.lag[k]) - ((delta * phi + phi) - Theta) * R0;
    const bool reached = l.D[k] > 0.0 && l.F[k] > 0.0;
    const bool crosses = l.z[k] == sp || std::fabs(l.z[k]) <= 1.0;
    const double sum = l.exit_offset[k] * 0.0 + l.exit_slope[k] * 0.0 + l.exit_path[k] * 0.0 + phi * 0.0;
    l.hit[k] = reached && crosses && sum == 0.0;  // and all four finite
  }
}

}  // namespace tarvo

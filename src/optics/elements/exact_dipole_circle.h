// The circle of the exact trajectory through a dipole, written once for W rays at a time: the
// engine follows one ray (W = 1), the block transport of particle clouds several, whose chains of
// roots and quotients the processor then works on side by side. Each statement is the same for
// every ray, so a ray gets the same numbers to the last bit whatever W.
#pragma once

#include <algorithm>
#include <cmath>

#include "optics/engine_state.h"

namespace tarvo {

// The values of one visit that do not depend on the ray: the bend Θ = N·(θ·s) of the visit and
// the exit face angle ψ, with their sines and cosines.
struct ExactDipoleAngles {
  double bend = 0.0, sin_bend = 0.0, cos_bend = 1.0;
  double sin_exit = 0.0, cos_exit = 1.0;
};

// A ray's circle from its entrance state to the exit face (positive-bend frame): whether it
// reaches the face's line, the radii, and y1, y2, F and z = sin of the angle at which it crosses.
struct ExactDipoleCircle {
  bool reached = false;
  double R0 = 0.0, rho_p = 0.0, rho = 0.0, R1 = 0.0;
  double y1 = 0.0, y2 = 0.0, F = 0.0, z = 0.0;
};

// The circles of W rays: in[k] the entrance state, f[k] the field ratio, q0[k] the chromatic
// factor and cos_pitch[k] the cosine of the pitch of ray k; s the sign of the bend, rho0 the
// dipole's radius.
template <int W>
void exact_dipole_circles(const DipoleEntrance* const* in, double s, double rho0, const ExactDipoleAngles& angles,
                          const double* f, const double* q0, const double* cos_pitch, ExactDipoleCircle* out) {
  const double sT = angles.sin_bend, cT = angles.cos_bend;
  const double R0 = s * rho0;
  double R1[W], D[W], u[W], v[W], G[W], C2[W], C[W], w1[W], w2[W], F[W], y1[W];
  for (int k = 0; k < W; ++k) {
    const double rho_p = (rho0 / (q0[k] * q0[k])) / f[k];  // the radius of the ray's helix in space
    // The circle of the ray's projection onto the bending plane.
    out[k].R0 = R0;
    out[k].rho_p = rho_p;
    out[k].rho = rho_p * cos_pitch[k];
    R1[k] = s * out[k].rho;
    out[k].R1 = R1[k];
  }
  for (int k = 0; k < W; ++k) {
    const DipoleEntrance& e = *in[k];
    const double xe = e.offset;
    D[k] = std::sqrt((R1[k] * R1[k] + xe * xe) - (e.cos_alpha * e.cos_face - e.sin_alpha * e.sin_face) * (2.0 * xe * R1[k]));
  }
  for (int k = 0; k < W; ++k) {
    const DipoleEntrance& e = *in[k];
    u[k] = (e.sin_alpha * e.cos_face + e.cos_alpha * e.sin_face) * (e.offset / D[k]);
  }
  for (int k = 0; k < W; ++k) v[k] = std::sqrt(std::max(0.0, 1.0 - u[k] * u[k]));
  // C² = R0² + D² − 2·R0·G, written as (R0 − G)² + D² − G² with D² − G² = (D·(u cos α + v sin α))²:
  // the two centres lie close together for a ray near the reference, and the difference of the
  // squares of the radii would lose the digits of their distance.
  for (int k = 0; k < W; ++k) {
    const double sa = in[k]->sin_alpha, ca = in[k]->cos_alpha;
    G[k] = (v[k] * ca - u[k] * sa) * D[k];
    const double Dn = D[k] * (u[k] * ca + v[k] * sa);
    C2[k] = (R0 - G[k]) * (R0 - G[k]) + Dn * Dn;
    if (C2[k] < 0.0) C2[k] = 0.0;
  }
  for (int k = 0; k < W; ++k) C[k] = C2[k] > 0.0 ? std::sqrt(C2[k]) : 0.0;
  for (int k = 0; k < W; ++k) {
    const double sa = in[k]->sin_alpha, ca = in[k]->cos_alpha;
    w1[k] = C[k] > 0.0 ? (u[k] * ca + v[k] * sa) * (D[k] / C[k]) : 0.0;
  }
  for (int k = 0; k < W; ++k) {
    w2[k] = 0.0;
    if (w1[k] > 1.0)
      w1[k] = 1.0;
    else if (w1[k] < -1.0)
      w1[k] = -1.0;
    else
      w2[k] = std::sqrt(1.0 - w1[k] * w1[k]);
    if (G[k] > R0) w2[k] = -w2[k];
  }
  for (int k = 0; k < W; ++k) F[k] = std::sqrt((R0 * R0 + C2[k]) - (w1[k] * sT + w2[k] * cT) * (2.0 * C[k] * R0));
  for (int k = 0; k < W; ++k) y1[k] = (w2[k] * sT - w1[k] * cT) * (C[k] / F[k]);
  for (int k = 0; k < W; ++k) {
    const double y2 = std::sqrt(std::max(0.0, 1.0 - y1[k] * y1[k]));
    out[k].reached = D[k] > 0.0 && F[k] > 0.0;
    out[k].y1 = y1[k];
    out[k].y2 = y2;
    out[k].F = F[k];
    out[k].z = (angles.sin_exit * y2 + angles.cos_exit * y1[k]) * (F[k] / R1[k]);
  }
}

}  // namespace tarvo

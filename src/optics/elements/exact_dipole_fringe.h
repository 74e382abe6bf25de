// The fringe field of a dipole's field boundary on the exact trajectory, in the bending plane.
// Crossing a boundary at the angle a to its normal (positive-bend frame: a > 0 turns away from the
// bend's centre), a ray at height y in the other plane takes the kick κ(a)·y on its slope across
// the ray, tan λ: −tan a/ρ entering, +tan a/ρ leaving a plain face, and the pole face's edge
// focusing with its fringe-field correction. The field that gives that kick (By = B(u) − y²/2·B''(u),
// Bu = y·B'(u) across the boundary's normal u, the hard-edge limit of a field that satisfies
// Maxwell's equations) acts in the bending plane too, in second order of y:
//  - the velocity's component along the boundary, cos λ·sin a, passes it unchanged, so the projected
//    direction turns as the pitch λ changes;
//  - the ray is moved along the boundary by Δw = −(y²/2)·κ'(a)/(cos λ·cos a) (away from the centre
//    entering, towards it leaving), and its path grows by cos λ·sin a·Δw.
// With these the boundary's map derives from the one generating function −κ(a)·y²/2 and is
// symplectic; without them the vertical kick alone breaks the symplectic condition in second
// order. The engine's handlers and the block transport of clouds take these functions alike.
#pragma once

#include <cmath>

namespace tarvo {

// The boundary's effect on a ray at height y whose slope across the ray is t0 in front of it and
// t1 behind it (tan λ), crossing at the angle a (sin_a, cos_a); dkappa = κ'(a).
struct FaceFringe {
  double shift = 0.0;               // Δw along the boundary, mm (> 0 away from the centre)
  double sin_a = 0.0, cos_a = 1.0;  // the crossing angle behind the boundary
  double path = 0.0;                // change of the path coordinate l: minus the extra path, mm
};
inline FaceFringe face_fringe(double y, double t0, double t1, double sin_a, double cos_a, double dkappa) {
  const double cos_pitch = 1.0 / std::sqrt(1.0 + t0 * t0);
  FaceFringe f;
  f.shift = -(0.5 * y * y) * dkappa / (cos_pitch * cos_a);
  // cos λ1·sin a1 = cos λ0·sin a0.
  f.sin_a = sin_a * std::sqrt((1.0 + t1 * t1) / (1.0 + t0 * t0));
  f.cos_a = std::sqrt(1.0 - f.sin_a * f.sin_a);
  f.path = -(cos_pitch * sin_a) * f.shift;
  return f;
}

// κ'(a) of the plain boundary of a dipole without a pole face element, whose kick is ∓tan a/ρ
// (entering −, leaving +) with ρ the radius of the ray's helix: ∓(1 + tan²a)/ρ.
inline double plain_face_kick_slope(double tan_a, double rho_helix, bool entering) {
  const double k = (1.0 + tan_a * tan_a) / rho_helix;
  return entering ? -k : k;
}

// The entrance state behind the entrance boundary of angle ψ1 (sin_face, cos_face): the ray's
// offset along the boundary, its path there and its angle α against the reference (a = ψ1 + α).
struct EntranceBehindFringe {
  double offset, path, slope, cos_alpha, sin_alpha;
};
inline EntranceBehindFringe entrance_fringe(double offset, double path, double cos_alpha, double sin_alpha,
                                            double sin_face, double cos_face, double y, double t0, double t1,
                                            double dkappa) {
  const double sa = sin_alpha * cos_face + cos_alpha * sin_face;
  const double ca = cos_alpha * cos_face - sin_alpha * sin_face;
  const FaceFringe f = face_fringe(y, t0, t1, sa, ca, dkappa);
  EntranceBehindFringe r;
  r.offset = offset + f.shift;
  r.path = path + f.path;
  r.sin_alpha = f.sin_a * cos_face - f.cos_a * sin_face;
  r.cos_alpha = f.cos_a * cos_face + f.sin_a * sin_face;
  r.slope = r.sin_alpha / r.cos_alpha;
  return r;
}

// The exit on the exit boundary of angle ψ2 (sin_face sp, cos_face cp) at the distance H from the
// reference exit point along it, crossed at ε against the reference exit direction (se, ce): the
// offset in the reference exit plane, the slope tan ε and the straight path from the boundary to
// that plane.
struct ExitOnFace {
  double offset, slope, face_path;
};
inline ExitOnFace exit_from_face(double H, double se, double ce, double sp, double cp) {
  return {((se * sp + ce * cp) * H) / ce, se / ce, (sp * H) / ce};
}

// The exit behind the exit boundary's fringe (a = ε − ψ2): its offset, slope and straight path as
// exit_from_face gives them from the moved crossing point and the turned direction, the angle ε
// with its sine and cosine, and the path coordinate at the boundary.
struct ExitBehindFringe {
  ExitOnFace on_face;
  double sin_eps, cos_eps, path;
};
inline ExitBehindFringe exit_fringe(double H, double sin_eps, double cos_eps, double sp, double cp, double path,
                                    double y, double t0, double t1, double dkappa) {
  const double sa = sin_eps * cp - cos_eps * sp;
  const double ca = cos_eps * cp + sin_eps * sp;
  const FaceFringe f = face_fringe(y, t0, t1, sa, ca, dkappa);
  ExitBehindFringe r;
  r.sin_eps = f.sin_a * cp + f.cos_a * sp;
  r.cos_eps = f.cos_a * cp - f.sin_a * sp;
  r.on_face = exit_from_face(H + f.shift, r.sin_eps, r.cos_eps, sp, cp);
  r.path = path + f.path;
  return r;
}

}  // namespace tarvo

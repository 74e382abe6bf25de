// A tracker of hard-edge dipoles written from the geometry alone, for the tests of the engine's
// exact dipoles and of the chromaticity of rings bent by them. A ray (x, x', y, y', δ; slopes are
// tangents against the reference, positions and lengths in mm) runs straight from the reference
// entrance plane to the field boundary, on a helix of radius ρ(1 + δ) in the uniform field (its
// projection onto the bending plane a circle of radius ρ(1 + δ)·cos λ, λ the pitch) to the exit
// boundary, and straight again to the reference exit plane. Every quantity is formed in the floor
// plane of the magnet, so that nothing of the engine's own formulas is used.
//
// The boundary is the thin limit of a fringe field that depends on the distance u along the
// boundary's normal alone: By = B(u) − (y²/2)·B''(u), Bu = y·B'(u), which Maxwell's equations give
// to second order in y. Integrating the Lorentz force across it, a ray that crosses at the angle e
// to the normal (e > 0 away from the bend's centre) leaves with
//  - its slope tan λ across the ray kicked by ∓y·tan e/(ρ(1 + δ)) (− entering, + leaving),
//  - the velocity's component along the boundary, cos λ·sin e, unchanged (the By and Bu terms that
//    would change it cancel: d/du[(y²/2)·B'] is all that is left of them, and it integrates to 0),
//  - its crossing point moved along the boundary by ±(y²/2)·B'/(cos λ·cos³e) integrated, that is
//    by ±y²/(2ρ(1 + δ)·cos λ·cos³e) (+ entering, away from the centre).
#pragma once

#include <array>
#include <cmath>
#include <functional>

namespace tarvo::testing {

// x, x' = dx/dz, y, y' = dy/dz, δ.
using Ray = std::array<double, 5>;

// A sector dipole bending to the side of negative x by theta (rad) on the radius rho (mm), with
// pole faces rotated by beta1 and beta2 (rad; a positive angle turns the outer part of a face into
// the magnet). The floor frame has the reference entrance point at the origin, the reference
// direction along +Z and x along +X; the reference circle's centre lies at (−ρ, 0).
inline Ray exact_bend(const Ray& in, double theta, double rho, double beta1 = 0.0, double beta2 = 0.0) {
  double y = in[2], yp = in[3];
  const double d = in[4];
  const double rho_d = rho * (1.0 + d);
  // Floor position (X, Z) and projected direction angle a (from +Z towards +X).
  double X = in[0], Z = 0.0;
  const double a0 = std::atan(in[1]);
  // Straight on to the entrance boundary, the line through the origin along (cos β1, sin β1).
  {
    const double dx = std::sin(a0), dz = std::cos(a0);
    const double tx = std::cos(beta1), tz = std::sin(beta1);
    const double s = (X * tz - Z * tx) / (dz * tx - dx * tz);
    X += s * dx;
    Z += s * dz;
    y += yp * s * dz;
  }
  // The helix: its slope dy/dσ along the projected path σ (tan λ, λ the pitch) behind the edge's
  // focusing, and the projected circle with its centre, from the crossing point and direction that
  // the boundary's fringe leaves.
  const double e1 = a0 + beta1;  // the crossing angle to the boundary's normal
  const double t_in = yp * std::cos(a0);
  const double tan_pitch = t_in - y * std::tan(e1) / rho_d;
  const double c_in = 1.0 / std::sqrt(1.0 + t_in * t_in), c_pitch = 1.0 / std::sqrt(1.0 + tan_pitch * tan_pitch);
  const double w1 = y * y / (2.0 * rho_d * c_in * std::pow(std::cos(e1), 3));
  X += w1 * std::cos(beta1);
  Z += w1 * std::sin(beta1);
  const double a_in = std::asin(std::sin(e1) * c_in / c_pitch) - beta1;
  const double Rh = rho_d * c_pitch;
  const double Cx = X - Rh * std::cos(a_in), Cz = Z + Rh * std::sin(a_in);
  // The exit boundary: through the reference exit point E, turned from the radial line by −β2.
  const double Ex = -rho + rho * std::cos(theta), Ez = rho * std::sin(theta);
  const double tx = std::cos(theta - beta2), tz = std::sin(theta - beta2);
  const double ux = Ex - Cx, uz = Ez - Cz;
  const double b = tx * ux + tz * uz;
  const double root = std::sqrt(b * b - (ux * ux + uz * uz) + Rh * Rh);
  const double tau = std::fabs(-b + root) < std::fabs(-b - root) ? -b + root : -b - root;
  X = Ex + tau * tx;
  Z = Ez + tau * tz;
  const double a_body = std::atan2(-(Z - Cz), X - Cx);  // the direction is normal to the radius
  const double phi = a_in - a_body;                     // the projected bend
  y += tan_pitch * Rh * phi;
  // The exit boundary's fringe: the crossing angle e2 to its normal (direction angle a_body + θ
  // against the reference exit direction), the kick, the turned direction and the moved point.
  const double e2 = a_body + theta - beta2;
  const double t_out = tan_pitch + y * std::tan(e2) / rho_d;
  const double c_out = 1.0 / std::sqrt(1.0 + t_out * t_out);
  const double w2 = -y * y / (2.0 * rho_d * c_pitch * std::pow(std::cos(e2), 3));
  X += w2 * tx;
  Z += w2 * tz;
  const double a1 = std::asin(std::sin(e2) * c_pitch / c_out) + beta2 - theta;
  // Slopes against the reference exit direction (angle −θ in the floor frame).
  const double a_local = a1 + theta;
  yp = t_out / std::cos(a_local);
  // Straight on to the reference exit plane.
  const double rx = -std::sin(theta), rz = std::cos(theta);
  const double dx = std::sin(a1), dz = std::cos(a1);
  const double s = -((X - Ex) * rx + (Z - Ez) * rz) / (dx * rx + dz * rz);
  X += s * dx;
  Z += s * dz;
  y += yp * s * (dx * rx + dz * rz);
  return {(X - Ex) * std::cos(theta) + (Z - Ez) * std::sin(theta), std::tan(a_local), y, yp, d};
}

inline Ray straight(Ray r, double L) {
  r[0] += L * r[1];
  r[2] += L * r[3];
  return r;
}

// A thick quadrupole of length L whose strength K = k·|k| (1/mm², k in 1/mm, k < 0 focusing in x)
// scales as 1/(1 + δ).
inline Ray thick_quadrupole(Ray r, double k, double L) {
  const double K = k * std::fabs(k) / (1.0 + r[4]);
  auto plane = [L](double& u, double& up, double focusing) {
    const double w = std::sqrt(std::fabs(focusing));
    double c = 1.0, sw = L, ws = 0.0;  // cos(wL), sin(wL)/w, ∓w·sin(wL)
    if (focusing > 0.0) {
      c = std::cos(w * L);
      sw = std::sin(w * L) / w;
      ws = -w * std::sin(w * L);
    } else if (focusing < 0.0) {
      c = std::cosh(w * L);
      sw = std::sinh(w * L) / w;
      ws = w * std::sinh(w * L);
    }
    const double u1 = c * u + sw * up;
    up = ws * u + c * up;
    u = u1;
  };
  plane(r[0], r[1], -K);
  plane(r[2], r[3], K);
  return r;
}

using RayMap = std::function<Ray(const Ray&)>;

// The 4×4 Jacobian of the transverse map at the ray r, by central differences.
inline std::array<std::array<double, 4>, 4> jacobian(const RayMap& map, const Ray& r, double h = 1e-5) {
  std::array<std::array<double, 4>, 4> J{};
  for (std::size_t j = 0; j < 4; ++j) {
    Ray a = r, b = r;
    a[j] += h;
    b[j] -= h;
    const Ray A = map(a), B = map(b);
    for (std::size_t i = 0; i < 4; ++i) J[i][j] = (A[i] - B[i]) / (2.0 * h);
  }
  return J;
}

// The closed orbit of the bending plane at the momentum deviation d by Newton steps.
inline Ray closed_orbit(const RayMap& turn, double d) {
  Ray r{0.0, 0.0, 0.0, 0.0, d};
  for (int n = 0; n < 8; ++n) {
    const auto J = jacobian(turn, r);
    const Ray e = turn(r);
    const double a = J[0][0] - 1.0, b = J[0][1], c = J[1][0], g = J[1][1] - 1.0;
    const double det = a * g - b * c;
    const double rx = e[0] - r[0], rxp = e[1] - r[1];
    r[0] += (-g * rx + b * rxp) / det;
    r[1] += (c * rx - a * rxp) / det;
  }
  return r;
}

// The tune of plane 0 (x) or 1 (y) of one turn below the half integer, at the momentum deviation d.
inline double tune_below_half(const RayMap& turn, double d, int plane) {
  const auto J = jacobian(turn, closed_orbit(turn, d));
  const std::size_t i = static_cast<std::size_t>(2 * plane);
  const double mu = std::acos((J[i][i] + J[i + 1][i + 1]) / 2.0);
  return mu / (2.0 * 3.14159265358979323846);
}

}  // namespace tarvo::testing

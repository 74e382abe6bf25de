// The x–y terms of an exact dipole's map about a ray off its bending plane. The slices of its pole
// faces and body keep the planes apart; about a ray at height y with slope y' the map couples them
// in first order of y and y' (the helix's smaller projected radius ρ·cos λ, the fringe fields that
// move the ray along the boundaries, and the edge kicks of the other plane that depend on the
// crossing angle). The magnet's map, entrance face to exit face, is followed here as its handlers
// follow it, and its derivatives across the planes are taken by central differences about the
// ray; the cumulative matrix takes them behind the magnet's last element.
#include <algorithm>
#include <array>
#include <cmath>

#include "model/attribute_sets.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_dipole_fringe.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Steps of the central differences: 1 µm in the positions, 1 µrad in the angles and 1e-6 in dp/p. The terms are
// the map's second derivatives times the ray's offset; the steps keep both the rounding of the
// rays (about 1e-15 of a mm over 1e-3) and the cubic rest (the third derivatives, of order 1/ρ²,
// times the square of the step) far below them.
constexpr std::array<double, 6> STEP = {1e-3, 1e-6, 1e-3, 1e-6, 0.0, 1e-6};

// Sign of a face radius: which way the face focuses.
double sign_of(double rho) { return rho < 0.0 ? -1.0 : 1.0; }

// The radius on which a face's edge focusing acts in the run.
double face_radius(const ExactMagnet& m, const ExactFace& face) {
  return m.chromatic_scaling ? face.rho / (m.q0 * m.q0) : face.rho;
}

// The ray (x, x', y, y', z) from the bending plane's and the other plane's coordinates and z.
void set_ray(const ExactMagnet& m, std::array<double, 5>& out, double u, double up, double v, double vp, double z) {
  const std::size_t a = static_cast<std::size_t>(m.bp - 1), b = static_cast<std::size_t>(m.q - 1);
  out[a] = u;
  out[a + 1] = up;
  out[b] = v;
  out[b + 1] = vp;
  out[4] = z;
}

}  // namespace

bool exact_magnet_ray(const ExactMagnet& m, const std::array<double, 6>& X, std::array<double, 5>& out) {
  const std::size_t u = static_cast<std::size_t>(m.bp - 1), v = static_cast<std::size_t>(m.q - 1);
  const double s = m.s;
  double y = X[v], yp = X[v + 1];
  DipoleEntrance in;
  if (m.face_in) {
    // The entrance face: where and at which angle the ray crosses it, its edge focusing there and
    // the other plane's drift to it and kick (pole_face_handler).
    const double sigma = sign_of(m.in.rho);
    double ell = 0.0;
    if (!pole_face_entrance(X[u], X[u + 1], X[4], sigma, m.in.psi, in, ell)) return false;
    const double psi = m.in.psi + std::atan(X[u + 1]);
    const double c = in.cos_alpha;
    double kx = 0.0, ky = 0.0, other_slope = 0.0;
    if (!pole_face_kicks(m.code, psi, face_radius(m, m.in), m.in.k1, m.in.k2, m.in.gap, kx, ky, &other_slope))
      return false;
    in.kick = m.code == 7 ? ky : kx;
    in.kick_slope = sigma * other_slope;
    const PoleFaceEntries e = pole_face_entries(kx, ky, ell * c, 1, c, m.bp, m.g);
    const double* w = e.m[m.q / 2];
    const double y1 = w[0] * y + w[1] * yp;
    yp = w[2] * y + w[3] * yp;
    y = y1;
  } else {
    in = square_entrance(X[u], X[u + 1], X[4], s);
  }

  // The dipole: the entrance boundary's fringe, the circle to the exit, the other plane through
  // the body's map about the ray (dipole_handler).
  const double psi_exit = m.face_after ? s * m.out.psi : 0.0;
  const double delta = (1.0 / m.f + X[5]) - 1.0;
  const double rho_helix = s * ((m.rho0 / (m.q0 * m.q0)) / m.f);
  const double cos_pitch = exact_dipole_cos_pitch(in, y, yp, !m.face_in, rho_helix);
  if (y != 0.0 && m.fringe_in) in = with_entrance_fringe(in, m.face_in, y, yp, rho_helix);
  ExactDipoleResult r =
      exact_dipole_trajectory(in, s, psi_exit, m.rho0, m.theta, 1, delta, m.f, m.q0, m.g, m.lag, cos_pitch);
  if (!r.hit) return false;
  const double theta = r.phi * s;
  const BendEntries body = bend_entries(1.0 - m.n_index, m.n_index, std::sqrt(std::fabs(1.0 - m.n_index)),
                                        std::sqrt(std::fabs(m.n_index)), r.rho, theta, theta * r.rho, m.g, false);
  const ExactDipoleEnd entry = exact_dipole_entry_entries(in, r);
  const OtherPlaneAtExit o = other_plane_at_exit(body, theta != 0.0, !m.face_in, entry.n21, entry.n22, y, yp, 1);

  if (!m.face_after) {
    // The dipole's own square exit face and its boundary's fringe.
    const ExactDipoleEnd exit = exact_dipole_exit_entries(r);
    if (o.y != 0.0 && m.fringe_out) r = with_square_exit_fringe(r, o);
    set_ray(m, out, r.exit_offset * s, r.exit_slope * s, o.y, exit.n21 * o.y + exit.n22 * o.t, r.path);
    return true;
  }

  // The exit face: the ray crosses it at its exit angle, through the boundary's fringe, and goes
  // back to the reference plane (pole_face_handler behind a dipole).
  const double sigma = sign_of(m.out.rho);
  const double psi = m.out.psi - sigma * r.exit_angle;
  double kx = 0.0, ky = 0.0, other_slope = 0.0;
  if (!pole_face_kicks(m.code, psi, face_radius(m, m.out), m.out.k1, m.out.k2, m.out.gap, kx, ky, &other_slope))
    return false;
  const double other_kick = m.code == 7 ? ky : kx;
  double offset = sigma * r.exit_offset, slope = sigma * r.exit_slope;
  double ell = r.face_path, c = std::cos(r.exit_angle), z = r.path - r.face_path;
  if (o.y != 0.0) {
    const ExitBehindFringe f = exit_fringe(r.face_offset, r.exit_sin, c, std::sin(psi_exit), std::cos(psi_exit), r.path,
                                           o.y, o.t, o.t + other_kick * o.y, -sigma * other_slope);
    offset = sigma * f.on_face.offset;
    slope = sigma * f.on_face.slope;
    ell = f.on_face.face_path;
    c = f.cos_eps;
    z = f.path - f.on_face.face_path;
  }
  const PoleFaceEntries e = pole_face_entries(kx, ky, ell * c, 0, c, m.bp, m.g);
  const double* w = e.m[m.q / 2];
  set_ray(m, out, offset, slope, w[0] * o.y + w[1] * o.t, w[2] * o.y + w[3] * o.t, z);
  return true;
}

bool exact_magnet_coupling(const ExactMagnet& m, const std::array<double, 6>& X, Matrix6& K) {
  K = Matrix6{};
  const int bp = m.bp, q = m.q;
  for (const int j : {1, 2, 3, 4, 6}) {
    const std::size_t k = static_cast<std::size_t>(j - 1);
    std::array<double, 6> a = X, b = X;
    ExactMagnet ma = m, mb = m;
    a[k] += STEP[k];
    b[k] -= STEP[k];
    if (j == 6) {
      // The momentum: the ray's circle follows it through the chromatic factor sqrt(1/(1 + dp/p)),
      // and so does the faces' edge focusing (where the run does not scale it already).
      for (ExactMagnet* v : {&ma, &mb}) {
        const double ratio = (1.0 + (v == &ma ? a[5] : b[5])) / (1.0 + X[5]);
        v->q0 = m.q0 / std::sqrt(ratio);
        if (!m.chromatic_scaling) {
          v->in.rho *= ratio;
          v->out.rho *= ratio;
        }
      }
    }
    std::array<double, 5> A{}, B{};
    if (!exact_magnet_ray(ma, a, A) || !exact_magnet_ray(mb, b, B)) return false;
    const auto take = [&](int i) {
      const std::size_t n = static_cast<std::size_t>(i - 1);
      K(i, j) = (A[n] - B[n]) / (2.0 * STEP[k]);
    };
    // Only the terms between the other plane and the rest: the slices give the blocks of each
    // plane, the bending plane's dispersion and its path-length row themselves.
    if (j == bp || j == bp + 1 || j == 6) {
      take(q);
      take(q + 1);
    } else {
      take(bp);
      take(bp + 1);
      take(5);
    }
  }
  return true;
}

namespace {

ExactFace face_of(Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  ExactFace face;
  face.psi = p.BEAM_STATE.degree_factor * t.param(i, 4);
  face.rho = t.param(std::clamp(t.subtype(i), 1, MAX_ELEMENTS), 5);
  face.gap = t.param(i, 7);
  pole_face_fringe_integrals(p, i, face.k1, face.k2);
  return face;
}

}  // namespace

void take_exact_magnet_coupling(Program& p, int i, int d, bool face_in, bool face_after, bool hide_before,
                                bool hide_after, double f, double theta) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  ExactMagnetCoupling& k = e.coupling;
  const bool recorded = face_in && k.for_dipole == i;
  k.for_dipole = 0;
  if (!face_in) {
    const auto& X = p.BEAM_STATE.running_trajectory;
    const std::size_t v = static_cast<std::size_t>(e.second_plane - 1);
    if (X[v] == 0.0 && X[v + 1] == 0.0) return;
    k.start_ray = X;
    k.start = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  } else if (!recorded) {
    return;  // the ray crossed the entrance face in the bending plane
  }
  ExactMagnet m;
  m.code = e.dispatch_code + 2;
  m.bp = e.first_plane;
  m.q = e.second_plane;
  m.s = theta > 0.0 ? 1.0 : -1.0;
  m.rho0 = e.strength;
  m.theta = theta;
  m.f = f;
  m.q0 = e.chromatic_factor;
  m.g = e.inv_gamma_sq;
  m.lag = e.velocity_lag;
  m.n_index = e.default_field_index;
  m.chromatic_scaling = e.chromatic_scaling;
  m.face_in = face_in;
  m.face_after = face_after;
  m.fringe_in = !hide_before;
  m.fringe_out = !hide_after;
  if (face_in) m.in = face_of(p, i - d);
  if (face_after) m.out = face_of(p, i + d);
  if (!exact_magnet_coupling(m, k.start_ray, k.terms)) return;
  k.apply_after = face_after ? i + d : i;
}

void add_exact_magnet_coupling(Program& p) {
  ExactMagnetCoupling& k = p.ENGINE_RUN_STATE.coupling;
  k.apply_after = 0;
  Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const int n = p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6;
  bool any = false;
  const int rows = n == 4 ? 4 : 5;  // dp/p itself stays
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= n; ++l) sum += k.terms(i, l) * k.start(l, j);
      C(i, j) += sum;
      any = any || sum != 0.0;
    }
  if (any) p.CALC_CONTROL.UNCOUPLED = false;
}

}  // namespace tarvo

// Pole-face rotations (types 7, 8) of the dipoles, and the pole faces of the electric deflectors
// (types 27, 28), which have no optical effect. A face gives the thin edge focusing tan ψ/ρ in
// the bending plane and −tan(ψ − ψc)/ρ in the other, ψc the fringe-field correction
// k1·(g/ρ)·(1 + sin²ψ)/cos ψ·(1 − k1·k2·(g/ρ)·tan ψ) with the full gap g. It announces itself to
// the dipole behind it and, with the exact trajectory, hands the entrance state and its kick of the
// other plane to the dipole or applies the dipole's exit results through the fringe field of its
// boundary; there its matrix also turns the coordinates on the reference plane into those across
// the ray (entering) and back (leaving), which the dipole's body uses.
#include <algorithm>
#include <cmath>

#include "model/attribute_sets.h"
#include "model/element_queries.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_dipole_fringe.h"
#include "optics/elements/thin_kicks.h"
#include "program/program.h"

namespace tarvo {

void pole_face_fringe_integrals(Program& p, int i, double& k1, double& k2) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const int previous = GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(i)]);
  const AttributeSet& set = p.ATTRIBUTE_SETS.current();
  k1 = set[A_k1] >= 0.0f ? static_cast<double>(set[A_k1]) : e.fringe_k1;
  k2 = set[A_k2] >= 0.0f ? static_cast<double>(set[A_k2]) : e.fringe_k2;
  GET_ATTR(p, previous);
}

HandlerExit pole_face_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  if (t.subtype(i) < 0) return HandlerExit::AfterElement;
  double psi = b.degree_factor * t.param(i, 4);
  const double rho_face = t.param(std::clamp(t.subtype(i), 1, MAX_ELEMENTS), 5);
  double ell = 0.0;        // the ray's straight stretch between the face and the reference plane
  double cos_angle = 1.0;  // cos of the ray's angle to the reference on the exact trajectory
  int drift_first = 0;
  const int d = std::clamp(e.step, -1, 1);
  const int dipole_type = e.dispatch_code - 2;
  const bool dipole_behind = d != 0 && type_at(p, i + d) == dipole_type;
  const bool dipole_before = d != 0 && type_at(p, i - d) == dipole_type;
  if (dipole_behind) {
    e.pending_pole_face = i;
    if (t.param(i + d, 5) != rho_face) e.on_axis = false;
  }

  // On the exact trajectory: the face hands its kick of the other plane to the dipole behind it,
  // or takes the fringe of its boundary for the dipole before it (exact_dipole_fringe.h).
  bool entrance_kick = false;
  bool exit_fringe_due = false;
  DipoleExit exit_state;
  double sigma = 1.0;
  if (e.exact_dipole && !e.on_axis && !c.FIELD_INDEX_MODE) {
    sigma = rho_face < 0.0 ? -1.0 : 1.0;
    const int bp = e.first_plane;
    auto& X = b.running_trajectory;
    if (dipole_behind) {
      // A ray off the bending plane: the magnet's map takes its x–y terms from here on.
      const std::size_t v = static_cast<std::size_t>(e.second_plane - 1);
      e.coupling.for_dipole = 0;
      if (X[v] != 0.0 || X[v + 1] != 0.0) {
        e.coupling.for_dipole = i + d;
        e.coupling.start_ray = X;
        e.coupling.start = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
      }
      DipoleEntrance& in = e.entrance;
      if (!pole_face_entrance(X[static_cast<std::size_t>(bp - 1)], X[static_cast<std::size_t>(bp)], X[4], sigma, psi, in,
                              ell))
        return refuse_element(p, EngineText::PoleFaceSingular, i);
      // The stretch to the face is the ray's path at its own velocity: l loses (1 − lag)·ell.
      in.path += e.velocity_lag * ell;
      in.for_dipole = i + d;
      entrance_kick = true;
      psi += std::atan(X[static_cast<std::size_t>(bp)]);  // the ray crosses the face at ψ + α
      cos_angle = in.cos_alpha;
      drift_first = 1;
    } else if (dipole_before) {
      // The exit results apply only when the dipole before computed them in this walk; otherwise
      // the face acts with its nominal angle.
      if (e.exit.from_dipole == i - d) {
        e.exact_mask.fill(false);
        e.exact_mask[static_cast<std::size_t>(bp - 1)] = true;
        e.exact_mask[static_cast<std::size_t>(bp)] = true;
        e.exact_mask[4] = true;
        e.exact_end_ray[static_cast<std::size_t>(bp - 1)] = sigma * e.exit.offset;
        e.exact_end_ray[static_cast<std::size_t>(bp)] = sigma * e.exit.slope;
        cos_angle = std::cos(e.exit.angle);
        ell = e.exit.face_path;
        e.exact_end_ray[4] = e.exit.path - (1.0 - e.velocity_lag) * e.exit.face_path;
        psi -= sigma * e.exit.angle;
        exit_state = e.exit;
        exit_fringe_due = true;
      }
      e.exit.from_dipole = 0;
    } else if (!face_across_seam(t, i)) {
      return HandlerExit::AfterElement;
    }
    // A face whose dipole stands at the other end of the ring acts with its nominal angle.
  }

  double rho = rho_face;
  if (e.chromatic_scaling) rho = rho / (e.chromatic_factor * e.chromatic_factor);
  double k1 = 0.0, k2 = 0.0;
  pole_face_fringe_integrals(p, i, k1, k2);
  double kx = 0.0, ky = 0.0, other_slope = 0.0;
  const bool fringe = entrance_kick || exit_fringe_due;
  if (!pole_face_kicks(e.dispatch_code, psi, rho, k1, k2, t.param(i, 7), kx, ky, fringe ? &other_slope : nullptr))
    return refuse_element(p, EngineText::PoleFaceSingular, i);
  // The other plane's kick and its derivative by the crossing angle in the positive-bend frame
  // (entering the angle is σ·ψ, leaving −σ·ψ).
  const double other_kick = e.dispatch_code == 7 ? ky : kx;
  if (entrance_kick) {
    e.entrance.kick = other_kick;
    e.entrance.kick_slope = sigma * other_slope;
  }
  if (exit_fringe_due) {
    const auto& X = b.running_trajectory;
    const int q = e.second_plane;
    const double y = X[static_cast<std::size_t>(q - 1)], t0 = X[static_cast<std::size_t>(q)];
    if (y != 0.0) {
      const ExitBehindFringe f =
          exit_fringe(exit_state.face_offset, exit_state.sin_angle, cos_angle, exit_state.sin_face, exit_state.cos_face,
                      exit_state.path, y, t0, t0 + other_kick * y, -sigma * other_slope);
      const int bp = e.first_plane;
      e.exact_end_ray[static_cast<std::size_t>(bp - 1)] = sigma * f.on_face.offset;
      e.exact_end_ray[static_cast<std::size_t>(bp)] = sigma * f.on_face.slope;
      e.exact_end_ray[4] = f.path - (1.0 - e.velocity_lag) * f.on_face.face_path;
      // The other plane leaves the face in the turned direction, along the moved straight stretch.
      ell = f.on_face.face_path;
      cos_angle = f.cos_eps;
    }
  }

  const int n = c.CALC_DIMENSION == 4 ? 4 : 6;
  if (e.on_axis && c.BARE_RUN && c.UNCOUPLED) {
    Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    for (int j = 1; j <= n; ++j) {
      C(2, j) += kx * C(1, j);
      C(4, j) += ky * C(3, j);
    }
    return HandlerExit::AfterElement;
  }
  pole_face_matrix(p.TRANSFER_MATRICES.SLICE_MATRIX, kx, ky, ell * cos_angle, drift_first, cos_angle, e.first_plane,
                   e.inv_gamma_sq, n);
  return HandlerExit::CommonZeroSlices;
}


bool pole_face_entrance(double x, double xp, double z, double sigma, double psi, DipoleEntrance& in, double& ell) {
  const double psi1 = sigma * psi;
  return pole_face_entrance(x, xp, z, sigma, std::sin(psi1), std::cos(psi1), in, ell);
}

bool pole_face_kicks(int code, double psi, double rho, double k1, double k2, double gap, double& kx, double& ky,
                     double* other_slope) {
  const double sp = std::sin(psi), cp = std::cos(psi);
  // A face at 90° has no finite edge focusing; cos 90° in radians is not exactly 0.
  if (std::fabs(cp) < POLE_FACE_COS_LIMIT || rho == 0.0) return false;
  const double tp = sp / cp;
  const double A = (1.0 + sp * sp) / cp;
  const EdgeFocusing h = edge_focusing(psi, tp, A, k1, k2, gap, rho);
  kx = code == 7 ? h.hp : h.hq;
  ky = code == 7 ? h.hq : h.hp;
  if (other_slope != nullptr) {
    const double tan_angle = std::tan(edge_focusing_angle(psi, tp, A, k1, k2, gap, rho));
    *other_slope = edge_focusing_slope(sp, cp, tp, A, k1, k2, gap, rho, tan_angle);
  }
  return true;
}

void pole_face_matrix(Matrix6& R, double kx, double ky, double ell, int drift_first, double c, int bp, double g, int n) {
  set_pole_face_entries(R, pole_face_entries(kx, ky, ell, drift_first, c, bp, g), n);
}

void set_pole_face_entries(Matrix6& R, const PoleFaceEntries& f, int n) {
  for (const int j : {1, 3}) {
    const double* m = f.m[j / 2];
    R(j, j) = m[0];
    R(j, j + 1) = m[1];
    R(j + 1, j) = m[2];
    R(j + 1, j + 1) = m[3];
  }
  if (n == 6) R(5, 6) = f.r56;
}


HandlerExit electric_pole_face_handler(Program& /*p*/) { return HandlerExit::Common; }

}  // namespace tarvo

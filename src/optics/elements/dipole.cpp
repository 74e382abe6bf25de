// Horizontal and vertical dipole (types 5, 6): a sector magnet with field index n. The first-order
// matrix of one slice: the bending plane focuses with K = 1 − n, the other plane with K = n; in
// dimension 6 the dispersion column and the path-length row with the 1/γ² term. With the exact
// switch on and the trajectory off the reference, the trajectory is followed exactly along
// circular arcs between the entrance and exit faces (a ray with a slope in the other plane runs on
// a helix whose projection has the smaller radius ρ·cos λ, λ its pitch), through the fringe field
// of each field boundary, which moves a ray off the bending plane along the boundary and turns it
// (exact_dipole_fringe.h), and the matrix is the linear map about that trajectory: the body on the
// ray's own circle and, at a face without a pole face element, the thin end that the ray meets
// crossing the face at its angle to the normal.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "model/element_queries.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_dipole_fringe.h"
#include "optics/matrix_algebra.h"
#include "program/program.h"

namespace tarvo {


ExactDipoleAngles exact_dipole_angles(double s, double psi, double theta, int N) {
  ExactDipoleAngles a;
  a.bend = N * (theta * s);
  a.sin_bend = std::sin(a.bend);
  a.cos_bend = std::cos(a.bend);
  a.sin_exit = std::sin(psi);
  a.cos_exit = std::cos(psi);
  return a;
}

ExactDipoleResult exact_dipole_trajectory(const DipoleEntrance& in, double s, double psi, double rho0, double theta,
                                          int N, double delta, double f, double q0, double g, double lag,
                                          double cos_pitch) {
  return exact_dipole_trajectory(in, s, psi, rho0, exact_dipole_angles(s, psi, theta, N), delta, f, q0, g, lag,
                                 cos_pitch);
}

ExactDipoleResult exact_dipole_trajectory(const DipoleEntrance& in, double s, double psi, double rho0,
                                          const ExactDipoleAngles& angles, double delta, double f, double q0, double g,
                                          double lag, double cos_pitch) {
  ExactDipoleLanes<1> l;
  l.offset[0] = in.offset;
  l.slope[0] = in.slope;
  l.cos_alpha[0] = in.cos_alpha;
  l.sin_alpha[0] = in.sin_alpha;
  l.sin_face[0] = in.sin_face;
  l.cos_face[0] = in.cos_face;
  l.path[0] = in.path;
  l.atan_slope[0] = std::atan(in.slope);
  l.f[0] = f;
  l.q0[0] = q0;
  l.cos_pitch[0] = cos_pitch;
  l.delta[0] = delta;
  l.g[0] = g;
  l.lag[0] = lag;
  exact_dipole_circles(l, 1, s, rho0, angles);
  exact_dipole_exits(l, 1, s, rho0, psi, angles);
  return exact_dipole_result(l, 0, s);
}

namespace {

// Writes a bend's entries into R (which holds the identity); returns the path term in dimension 6.
double write_bend(Matrix6& R, int bp, int q, const BendEntries& b, bool six) {
  R(q, q) = b.q11;
  R(q, q + 1) = b.q12;
  R(q + 1, q) = b.q21;
  R(q + 1, q + 1) = b.q22;
  R(bp, bp) = b.p11;
  R(bp, bp + 1) = b.p12;
  R(bp + 1, bp) = b.p21;
  R(bp + 1, bp + 1) = b.p22;
  if (!six) return 0.0;
  R(bp, 6) = b.d1;
  R(bp + 1, 6) = b.d2;
  R(5, bp) = b.z1;
  R(5, bp + 1) = b.z2;
  R(5, 6) = b.z6;
  return b.path_term;
}

using BendValues = std::array<double, 14>;
static_assert(sizeof(BendValues) == sizeof(BendEntries));

}  // namespace

DipoleEntrance with_entrance_fringe(const DipoleEntrance& in, bool face_in, double y, double yp, double rho_helix) {
  double t0 = 0.0, t1 = 0.0, dkappa = 0.0;
  if (face_in) {
    t1 = yp;
    t0 = t1 - in.kick * y;
    dkappa = in.kick_slope;
  } else {
    t0 = yp * in.cos_alpha;
    t1 = exact_dipole_across_slope(in.cos_alpha, in.sin_alpha, y, yp, rho_helix);
    dkappa = plain_face_kick_slope(in.slope, rho_helix, true);
  }
  const EntranceBehindFringe f =
      entrance_fringe(in.offset, in.path, in.cos_alpha, in.sin_alpha, in.sin_face, in.cos_face, y, t0, t1, dkappa);
  DipoleEntrance behind = in;
  behind.offset = f.offset;
  behind.path = f.path;
  behind.slope = f.slope;
  behind.cos_alpha = f.cos_alpha;
  behind.sin_alpha = f.sin_alpha;
  return behind;
}

namespace {

void shift_dp(Program& p, double f) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  double& d = p.BEAM_STATE.running_trajectory[5];
  e.dp_restore = true;
  e.dp_restore_value = d;
  d = (1.0 / f + d) - 1.0;
}

}  // namespace

HandlerExit dipole_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  if (e.step != 0) e.direction = std::clamp(e.step, -1, 1);
  const int d = e.direction;

  // The earlier build applies a dipole with attached multipoles as a whole.
  const bool cut = p.ELEMENT_RECORD2[i].component_first > 0 && !p.earlier_build();
  if (cut) {
    HandlerExit exit = HandlerExit::LoopHead;
    if (cut_into_pieces(p, exit)) return exit;
  }
  const bool first_piece = !cut || e.piece.counter == 1;
  if (c.REQUEST_MODE == 4 && e.slice_count < 2) e.slice_count = 2;
  const int N = e.slice_count;
  const double A = length_parameter(p, i);
  const double rho0 = e.strength;
  double theta = b.degree_factor * A / N;
  if (theta != 0.0 && rho0 == 0.0) return refuse_element(p, EngineText::ZeroRadius, i);

  // Field ratio from the entrance pole face: the radius it holds is the circle of the reference
  // particle in the present field. It holds for every piece of a cut dipole.
  double f = 1.0;
  if (first_piece) {
    // At the first element of a ring, the entrance face may stand at the other end of the line.
    if (e.pending_pole_face == 0 && d > 0) {
      const int P = seam_entrance_face(t, i);
      if (P > 0) {
        e.pending_pole_face = P;
        if (t.param(P, 5) != t.param(i, 5)) e.on_axis = false;
      }
    }
    if (e.pending_pole_face > 0) {
      const int P = e.pending_pole_face;
      const int named = std::clamp(t.subtype(P), 1, MAX_ELEMENTS);
      const double rhoP = t.param(named, 5);
      if (!e.on_axis && rhoP != 0.0 && rho0 != 0.0) f = rho0 / rhoP;
      e.pending_pole_face = 0;
    }
    if (cut) e.piece.field_ratio = f;
  } else {
    f = e.piece.field_ratio;
  }

  // Pole faces of the dipole's own plane next to it in the walk (a missing neighbour is none;
  // while the dipole is cut, the entrance face acts on the first and the exit face on the last piece).
  const int face_type = e.dispatch_code + 2;
  const bool hide_before = cut && e.piece.hide_before;
  const bool hide_after = cut && e.piece.hide_after;
  const bool face_before = !hide_before && d != 0 && type_at(p, i - d) == face_type;
  const bool face_after = !hide_after && d != 0 && type_at(p, i + d) == face_type && t.subtype(i + d) >= 0;

  double rho = rho0;
  const bool exact = theta != 0.0 && e.exact_dipole && !e.on_axis && !c.FIELD_INDEX_MODE;
  bool exact_done = false;
  if (exact) {
    const double s = theta > 0.0 ? 1.0 : -1.0;
    const auto& X = b.running_trajectory;
    const int bp = e.first_plane;
    const int q = e.second_plane;
    DipoleEntrance in;
    double fe = f;
    const bool face_in = face_before && e.entrance.for_dipole == i;
    if (face_in) {
      in = e.entrance;
    } else {
      // The magnet's own square face, or the cut between two of its pieces: the field ratio of the
      // whole magnet holds there as well.
      in = square_entrance(X[static_cast<std::size_t>(bp - 1)], X[static_cast<std::size_t>(bp)], X[4], s);
    }
    const double psi = face_after ? s * t.param(i + d, 4) * b.degree_factor : 0.0;
    const double delta = (1.0 / fe + X[5]) - 1.0;
    const double q0 = e.chromatic_factor;
    const double y = X[static_cast<std::size_t>(q - 1)], yp = X[static_cast<std::size_t>(q)];
    const double rho_helix = s * ((rho0 / (q0 * q0)) / fe);
    const double cos_pitch = exact_dipole_cos_pitch(in, y, yp, !face_in, rho_helix);
    // The fringe of the magnet's entrance boundary (not of a cut between two of its pieces).
    if (!hide_before && y != 0.0) in = with_entrance_fringe(in, face_in, y, yp, rho_helix);
    ExactDipoleResult r =
        exact_dipole_trajectory(in, s, psi, rho0, theta, N, delta, fe, q0, e.inv_gamma_sq, e.velocity_lag, cos_pitch);
    if (r.hit) {
      // The x–y terms of the map of the magnet (or of this piece) about a ray off the bending plane.
      take_exact_magnet_coupling(p, i, d, face_in, face_after, hide_before, hide_after, fe, b.degree_factor * A);
      // The ends that no pole face element gives: the first slice begins and the last ends with them.
      Matrix6& entry = e.exact_ends.entry;
      Matrix6& exit = e.exact_ends.exit;
      MATIDN(entry, 6);
      MATIDN(exit, 6);
      if (!face_in) exact_dipole_entry_end(entry, bp, q, in, r);
      if (!face_after) exact_dipole_exit_end(exit, bp, q, r);
      // The fringe of the magnet's own square exit boundary; a pole face element behind it takes
      // the fringe of its boundary itself.
      if (!face_after && !hide_after) {
        const double n_index = e.default_field_index;
        const BendEntries body = bend_entries(1.0 - n_index, n_index, std::sqrt(std::fabs(1.0 - n_index)),
                                              std::sqrt(std::fabs(n_index)), r.rho, (r.phi * s) / N,
                                              ((r.phi * s) / N) * r.rho, e.inv_gamma_sq, false);
        const ExactDipoleEnd end = exact_dipole_entry_entries(in, r);
        const OtherPlaneAtExit o =
            other_plane_at_exit(body, (r.phi * s) / N != 0.0, !face_in, end.n21, end.n22, y, yp, N);
        if (o.y != 0.0) r = with_square_exit_fringe(r, o);
      }
      e.exact_ends.pending = true;
      c.EXACT_BRANCH = true;
      shift_dp(p, fe);
      e.exact_mask[static_cast<std::size_t>(bp - 1)] = !face_after;
      e.exact_mask[static_cast<std::size_t>(bp)] = !face_after;
      e.exact_mask[4] = !face_after;
      e.exact_end_ray[static_cast<std::size_t>(bp - 1)] = r.exit_offset * s;
      e.exact_end_ray[static_cast<std::size_t>(bp)] = r.exit_slope * s;
      e.exact_end_ray[4] = r.path;
      if (face_after)
        e.exit = DipoleExit{i,      r.exit_offset, r.exit_slope, r.exit_angle,  r.face_path,
                            r.path, r.face_offset, r.exit_sin,   std::sin(psi), std::cos(psi)};
      theta = (r.phi * s) / N;
      rho = r.rho;
      exact_done = true;
    } else if (e.tracking) {
      // The tracked particle leaves the dipole without reaching its exit face: it is lost.
      if (e.tracking_status != nullptr) *e.tracking_status = 1;
      e.status = ENGINE_PARTICLE_LOST;
      return HandlerExit::Abort;
    } else if (!e.particle_warning_given) {
      e.particle_warning_given = true;
      engine_message(p, EngineText::ExitFaceMissed, t.label(i).view(), i - 1);
    }
  }
  e.entrance.for_dipole = 0;
  if (!exact_done) shift_dp(p, f);

  const double L = theta * rho;
  b.slice_length = L;
  b.slice_flight_time = slice_time(p, L);
  // A horizontal bend keeps the planes apart; the exact trajectory's ends are multiplied in later.
  e.slice_apart = !exact_done && e.first_plane == 1;
  if (theta == 0.0) return HandlerExit::Common;  // no bend: the identity, also in dimension 6
  const double n = c.FIELD_INDEX_MODE ? t.param(i, 6) : e.default_field_index;
  // The slice's entries through the run's recent values: a line repeats its dipoles.
  const bool six = c.CALC_DIMENSION != 4;
  const double g = e.inv_gamma_sq;
  const auto& entries = recall(e.bend_values, {n, rho, theta, L, g, six ? 1.0 : 0.0}, [&](BendValues& v) {
    const double Kp = 1.0 - n, Kq = n;
    v = std::bit_cast<BendValues>(
        bend_entries(Kp, Kq, std::sqrt(std::fabs(Kp)), std::sqrt(std::fabs(Kq)), rho, theta, L, g, six));
  });
  write_bend(p.TRANSFER_MATRICES.SLICE_MATRIX, e.first_plane, e.second_plane, std::bit_cast<BendEntries>(entries),
             six);
  return HandlerExit::Common;
}


// The ends in the positive-bend frame; for a dipole bending to the negative side the bending
// plane's coordinates change sign on both sides of the map, which leaves it as it is. In the
// bending plane the coordinates on the face (x, x' = tan α) become those across the ray
// (x·cos α, the angle α) and the ray's own edge focusing tan α/ρ acts; in the other plane the
// slope along the ray is y'·cos α and the face focuses with −tan α/ρ (ρ of the helix).
void exact_dipole_entry_end(Matrix6& M, int bp, int q, const DipoleEntrance& in, const ExactDipoleResult& r) {
  const ExactDipoleEnd m = exact_dipole_entry_entries(in, r);
  M(bp, bp) = m.m11;
  M(bp + 1, bp) = m.m21;
  M(bp + 1, bp + 1) = m.m22;
  M(q + 1, q) = m.n21;
  M(q + 1, q + 1) = m.n22;
}


// Leaving, the ray crosses the square exit face at ε to its normal, which is the reference's
// direction there: the edge focusing −tan ε/ρ, then the coordinates on the face (÷ cos ε, ÷ cos² ε).
void exact_dipole_exit_end(Matrix6& M, int bp, int q, const ExactDipoleResult& r) {
  const ExactDipoleEnd m = exact_dipole_exit_entries(r);
  M(bp, bp) = m.m11;
  M(bp + 1, bp) = m.m21;
  M(bp + 1, bp + 1) = m.m22;
  M(q + 1, q) = m.n21;
  M(q + 1, q + 1) = m.n22;
}


void exact_dipole_slice(Matrix6& R, const Matrix6& body, const Matrix6* entry, const Matrix6* exit, int n) {
  Matrix6 A = body;
  if (entry != nullptr) GMULT(A, body, *entry, n);
  if (exit != nullptr)
    GMULT(R, *exit, A, n);
  else
    R = A;
}

double dipole_slice(Matrix6& R, int bp, int q, double n, double rho, double theta, double L, double g, bool six) {
  return bend_slice(R, bp, q, 1.0 - n, n, rho, theta, L, g, six);
}

double bend_slice(Matrix6& R, int bp, int q, double Kp, double Kq, double rho, double theta, double L, double g,
                  bool six) {
  const BendEntries b =
      bend_entries(Kp, Kq, std::sqrt(std::fabs(Kp)), std::sqrt(std::fabs(Kq)), rho, theta, L, g, six);
  return write_bend(R, bp, q, b, six);
}

BendEntries bend_entries(double Kp, double Kq, double root_p, double root_q, double rho, double theta, double L,
                         double g, bool six) {
  const BendArcs p = focusing_arcs(Kp, root_p, rho, L);
  const BendArcs q = focusing_arcs(Kq, root_q, rho, L);
  auto with_q = [&]<int P>() {
    auto of = [&]<int Q>() {
      return six ? bend_entries_of<P, Q, true>(Kp, root_p, root_q, rho, theta, L, g, p, q)
                 : bend_entries_of<P, Q, false>(Kp, root_p, root_q, rho, theta, L, g, p, q);
    };
    const int sq = focusing_sign(Kq);
    return sq > 0 ? of.template operator()<1>() : sq == 0 ? of.template operator()<0>() : of.template operator()<-1>();
  };
  const int sp = focusing_sign(Kp);
  return sp > 0 ? with_q.template operator()<1>() : sp == 0 ? with_q.template operator()<0>()
                                                           : with_q.template operator()<-1>();
}

}  // namespace tarvo

// The contract between the element loop of the matrix engine and the handler of each element
// kind. The loop enters a handler with the slice matrix set to the identity of the run dimension,
// the offset vector zero, slice length, time and path lengthening zero, the exact-ray mask clear,
// the slice count and transport mode from the slicing rules, the 1/γ² factor of the element, and
// for paired codes the plane pair and the strength copy. The handler leaves the matrix of ONE
// slice, the slice count, length and flight time, optionally the offset vector and an exact end
// ray with its mask, and says by its exit where the loop goes on.
#pragma once

#include <array>

#include "model/engine_messages.h"
#include "optics/elements/exact_dipole_circle.h"
#include "optics/elements/exact_dipole_fringe.h"
#include "optics/engine_state.h"

namespace tarvo {

class Program;

enum class HandlerExit {
  Common,            // the common step applies the slice (normal exit)
  CommonZeroLength,  // the common step with slice length and time 0
  CommonZeroSlices,  // the same with slice count 0 (one pass)
  AfterElement,      // straight to the after-element step (the handler changed what it had to itself)
  LoopHead,          // straight to the next element (passed over; end of a cut element)
  EndOfRun,          // the user stopped a listing: the run ends after this element
  Abort,             // the run stops without its end work (error, emergency stop); status already set
  LostParticle,      // the tracked particle was stopped: the run returns at once
};

using ElementHandler = HandlerExit (*)(Program&);

// Handler of a dispatch code; nullptr for codes without a transfer matrix (after-element step).
ElementHandler element_handler(int dispatch_code);

// k1 and k2 of the fringe field of pole face i: its attribute set's values, or the run's where the
// set gives none. The set that was current before is current again afterwards.
void pole_face_fringe_integrals(Program& p, int i, double& k1, double& k2);

// --- handlers (one file per element kind under optics/elements/) ---
HandlerExit thin_lens_handler(Program& p);          // 1
HandlerExit drift_handler(Program& p);              // 2
HandlerExit quadrupole_handler(Program& p);         // 3, 4
HandlerExit dipole_handler(Program& p);             // 5, 6
HandlerExit pole_face_handler(Program& p);          // 7, 8
HandlerExit electric_pole_face_handler(Program& p); // 27, 28
HandlerExit plane_matrix_handler(Program& p);       // 9, 10
HandlerExit rotation_handler(Program& p);           // 11
HandlerExit external_matrix_handler(Program& p);    // 12
HandlerExit block_definition_handler(Program& p);   // 13
HandlerExit reference_handler(Program& p);          // 14
HandlerExit buncher_handler(Program& p);            // 15
HandlerExit control_element_handler(Program& p);    // 16
HandlerExit slit_handler(Program& p);               // 17, 18
HandlerExit misalignment_handler(Program& p);       // 19, 20
HandlerExit multipole_handler(Program& p);          // 21, 22
HandlerExit solenoid_handler(Program& p);           // 23
HandlerExit wien_filter_handler(Program& p);        // 24
HandlerExit electric_deflector_handler(Program& p); // 25, 26
HandlerExit monitor_handler(Program& p);            // 29, 30
HandlerExit tool_box_handler(Program& p);           // 31
HandlerExit transport_matrix_handler(Program& p);   // 32
HandlerExit stripper_handler(Program& p);           // 33
HandlerExit straggling_handler(Program& p);         // 34
HandlerExit degrader_handler(Program& p);           // 35, 36

// --- routines the handlers share ---

// Applies multipole `element` of order n (1..9) with `strength` as a thin kick to the running
// trajectory, the cumulative matrix and the beam, and writes its listing line in request modes 1,
// 2 and 6. Returns 1 when the user stopped the listing at the pager, 2 when it refused a fringe-field
// lens without length, 3 when the earlier build's tracking run lost the particle at the kick (the
// matrices, the beam and the listing then do not take it), else 0.
int MULTIPOL(Program& p, int element, int order, double strength);
// In a bare run, forms the beam at the current element from the cumulative matrix and ends the
// bare run (only when parameter 6 or 7 of the element is not 0).
void ENDLNUL(Program& p);
// In a bare run, forms the beam at the current element from the cumulative matrix and ends the
// bare run, whatever the element's parameters.
void form_deferred_beam(Program& p);
// Widens the beam by parameters 6 (angles) and 7 (momentum) of the current element: the beam
// matrix in ellipse mode, random kicks of the trajectory in cloud mode.
void EMMANDA(Program& p);
// New reference particle of the run: mass number A (0 keeps), charge state Q (0 keeps), energy E
// (> 0 the new energy in MeV/u, else a change). Returns false (with an error line) when the
// energy would fall to 0 or below; nothing is changed then.
bool NEUMALADEN_D(Program& p, double A, double Q, double E);
// New beam particle of the run, the same way; shifts dp/p of the trajectory by the change of its
// deviation from the reference (ellipse and single-particle modes) and renews the chromatic factor.
bool NEUMALADEN_S(Program& p, double A, double Q, double E);

// --- helpers of the handlers ---

// Flight time in s of a path of `length` mm at the reference velocity (through the run's recent
// values: a line repeats its element lengths).
double slice_time(Program& p, double length);
// Parameter 4 of element i as the handler sees it: the piece length (or angle) while i is cut.
double length_parameter(const Program& p, int i);
// Type code of element i, 0 outside the line: a missing neighbour counts as no element.
int type_at(const Program& p, int i);
// The particle the run follows: the beam particle in separate-particle mode, else the reference.
const ParticleRecord& tracked_particle(const Program& p);
// Stops the run at element i with the error line of text k (status ENGINE_REFUSED).
HandlerExit refuse_element(Program& p, EngineText text, int i);
// The ray shift of a control element (subtypes −14 and −15) into the offsets D; other subtypes
// leave D as it is.
void control_offsets(const Program& p, int i, std::array<double, 6>& D);
// The first-order slice of a thick quadrupole of strength k over the slice length l into R (which
// holds the identity): focusing in planes fp, fp + 1, defocusing in q, q + 1; a drift for k = 0.
void thick_quadrupole_slice(Matrix6& R, int fp, int q, double k, double l);
// The bound of quadrupole i's path lengthening: its aperture value (parameter 6); none in the
// earlier build.
double lengthening_limit(const Program& p, int i);
// The first-order slice of a sector dipole with field index n into R (which holds the identity):
// bending plane bp, other plane q, radius rho (mm), slice bend theta, slice length L (mm), 1/γ² = g;
// in six dimensions the dispersion, the path-length row and R(5,6) = g·L − the path term, which
// it returns (0 in four dimensions).
double dipole_slice(Matrix6& R, int bp, int q, double n, double rho, double theta, double L, double g, bool six);
// The same for a bend whose bending plane focuses with Kp/ρ² and whose other plane with Kq/ρ²
// (dipole_slice is Kp = 1 − n, Kq = n): the dispersion and path-length terms are those of the
// bending plane's own focusing.
double bend_slice(Matrix6& R, int bp, int q, double Kp, double Kq, double rho, double theta, double L, double g,
                  bool six);
// The first-order slice of an electrostatic bend of field index n (1 cylindrical) into R (which
// holds the identity): bending plane bp, other plane q, β of the reference particle, radius rho
// (mm), slice bend theta, slice length L (mm), 1/γ² = g. In six dimensions R(5,6) = g·L − the
// returned term (0 in four dimensions).
double electric_bend_slice(Matrix6& R, int bp, int q, double n, double beta, double rho, double theta, double L,
                           double g, bool six);
// The first-order slice of a solenoid of strength K (1/mm, K ≠ 0) over the slice length l into the
// transverse block of R (which holds the identity).
void solenoid_slice(Matrix6& R, double K, double l);
// The first-order slice of a Wien filter of strength K (1/mm, K ≠ 0) over l with the Lorentz factor
// gamma into R (which holds the identity): the transverse block, the dispersion and R(5,1),
// R(5,2); R(5,6) is g·wien_filter_path(K, l) with g = 1/γ² of the particle.
void wien_filter_slice(Matrix6& R, double K, double l, double gamma);
// The transverse kick R21 = R43 of an RF gap whose R65 is given (1/mm), for a particle of velocity
// beta (% of c): −R65/(2γ²).
double buncher_kick(double R65, double beta);
// sin(K·l)/K: the path term of a Wien filter's R(5,6) per unit 1/γ².
double wien_filter_path(double K, double l);
// The non-zero entries of a bend's first-order slice (bend_slice): the 2x2 blocks of the bending
// plane p and the other plane q, the dispersion column (R(p,6), R(p+1,6)) and the path-length row
// (R(5,p), R(5,p+1), R(5,6)). A plane of K = 0 has the drift block with its 0 in b21.
struct BendEntries {
  double p11 = 1.0, p12 = 0.0, p21 = 0.0, p22 = 1.0;
  double q11 = 1.0, q12 = 0.0, q21 = 0.0, q22 = 1.0;
  double d1 = 0.0, d2 = 0.0, z1 = 0.0, z2 = 0.0, z6 = 0.0;
  double path_term = 0.0;  // ∫ R(p,6)/ρ ds over the slice: the path excess per unit dp/p
};
// The arc functions of a plane focusing with K (root = sqrt(|K|)) over the slice length L on the
// radius rho: cos and sin of L·w, w = root/rho (cosh and sinh for K < 0); none for K = 0.
struct BendArcs {
  double c = 1.0, s = 0.0;
};
inline double focusing_argument(double root, double rho, double L) { return L * (root / rho); }
inline BendArcs focusing_arcs(double K, double root, double rho, double L) {
  if (K == 0.0) return {};
  const double a = focusing_argument(root, rho, L);
  if (K > 0.0) return {std::cos(a), std::sin(a)};
  return {std::cosh(a), std::sinh(a)};
}
// The sign of a focusing coefficient K: 1, 0 or −1 (a K that is not a number counts as −1).
inline int focusing_sign(double K) { return K > 0.0 ? 1 : K == 0.0 ? 0 : -1; }
// The 2x2 block (b11, b12, b21, b22) of a plane focusing with a K of sign P from its arcs.
template <int P>
inline void focusing_block(double& b11, double& b12, double& b21, double& b22, double root, double rho, double L,
                           BendArcs arcs) {
  if constexpr (P == 0) {
    b12 = L;
  } else {
    const double w = root / rho;
    b11 = arcs.c;
    b22 = b11;
    b12 = arcs.s / w;
    if constexpr (P > 0)
      b21 = -(w * b12 * w);
    else
      b21 = w * b12 * w;
  }
}
// bend_entries with the arcs of both planes given, for a bending plane's K of sign P and the other
// plane's of sign Q, in dimension 6 (SIX) or 4. Written without branches on the ray, so that a loop
// over many rays runs them side by side.
template <int P, int Q, bool SIX>
inline BendEntries bend_entries_of(double Kp, double root_p, double root_q, double rho, double theta, double L,
                                   double g, BendArcs p, BendArcs q) {
  BendEntries b;
  focusing_block<Q>(b.q11, b.q12, b.q21, b.q22, root_q, rho, L, q);
  focusing_block<P>(b.p11, b.p12, b.p21, b.p22, root_p, rho, L, p);
  if constexpr (SIX) {
    // The dispersion solves x'' + (Kp/ρ²)·x = δ/ρ; c = Kp/ρ.
    const double c = Kp / rho;
    const bool flat = c == 0.0;
    const double d1_flat = theta * 0.5 * theta * rho, d1 = (1.0 - b.p11) / c;
    const double path_flat = L * theta * theta / 6.0, path = (L - b.p12) / (rho * c);
    const double d2 = b.p12 / rho;
    b.d1 = flat ? d1_flat : d1;
    b.d2 = flat ? theta : d2;
    b.path_term = flat ? path_flat : path;
    b.z1 = -b.d2;
    b.z2 = -b.d1;
    b.z6 = g * L - b.path_term;
  }
  return b;
}
// bend_slice's entries with the roots sqrt(|Kp|) and sqrt(|Kq|) given, which a caller with many
// rays through one magnet takes once.
BendEntries bend_entries(double Kp, double Kq, double root_p, double root_q, double rho, double theta, double L,
                         double g, bool six);
// What the exact trajectory through a dipole gives for one visit (the whole dipole or one piece).
struct ExactDipoleResult {
  bool hit = false;         // the ray's circle reaches the exit face
  double rho = 0.0;         // radius of the ray's circle (signed as the dipole's), mm
  double phi = 0.0;         // the ray's bend over the visit, rad
  double exit_offset = 0.0, exit_slope = 0.0, exit_angle = 0.0, face_path = 0.0;  // positive-bend frame
  double exit_cos = 1.0;    // cos of exit_angle
  double exit_sin = 0.0;    // sin of exit_angle
  double face_offset = 0.0;  // H: the crossing point's distance from the reference exit point along the exit face, mm
  double path = 0.0;        // the ray's l at the exit face
  double radius = 0.0;      // radius of the ray's projected circle in the positive-bend frame, mm
  double helix_radius = 0.0;  // radius of the ray's helix (the projection's over cos λ), positive-bend frame, mm
};
// The exact trajectory along circular arcs (positive-bend frame: inputs and outputs multiplied by
// s = ±1). `in` is the entrance state, psi the exit face angle, rho0 the dipole's radius, theta its
// bend per slice over N slices, delta the shifted dp/p, f the field ratio, q0 the chromatic factor,
// g = 1/γ², lag = 1 − β0/β of the ray (element_loop.h) and cos_pitch the cosine of the ray's pitch λ
// out of the bending plane.
ExactDipoleResult exact_dipole_trajectory(const DipoleEntrance& in, double s, double psi, double rho0, double theta,
                                          int N, double delta, double f, double q0, double g, double lag,
                                          double cos_pitch);
// The angles of a visit (exact_dipole_circle.h).
ExactDipoleAngles exact_dipole_angles(double s, double psi, double theta, int N);
// exact_dipole_trajectory with the angles taken once for many rays.
ExactDipoleResult exact_dipole_trajectory(const DipoleEntrance& in, double s, double psi, double rho0,
                                          const ExactDipoleAngles& angles, double delta, double f, double q0, double g,
                                          double lag, double cos_pitch);
// The result of ray k of lanes whose circles and exits are formed (exact_dipole_circle.h); s the
// sign of the bend.
template <int N>
ExactDipoleResult exact_dipole_result(const ExactDipoleLanes<N>& l, int k, double s) {
  ExactDipoleResult r;
  if (!l.hit[k]) return r;
  r.hit = true;
  r.rho = l.rho[k];
  r.phi = l.phi[k];
  r.exit_offset = l.exit_offset[k];
  r.exit_slope = l.exit_slope[k];
  r.exit_angle = l.eps[k];
  r.face_path = l.face_path[k];
  r.exit_cos = l.cos_eps[k];
  r.exit_sin = l.sin_eps[k];
  r.face_offset = l.face_offset[k];
  r.path = l.exit_path[k];
  r.radius = l.R1[k];
  r.helix_radius = s * l.rho_p[k];
  return r;
}
// cos λ of a ray with offset y and slope yp in the other plane entering on `in`. square_face: the
// dipole's own square face (no pole face element), where yp is the slope against the reference and
// the face's focusing −tan α/ρ acts on it first (rho_helix the radius of the helix in the
// positive-bend frame); behind a pole face element yp is already the slope across the ray.
// The slope of the other plane along the ray (dy/dσ, σ the path of the projection) behind the
// dipole's own square face, and cos λ of that slope.
inline double exact_dipole_across_slope(double cos_alpha, double sin_alpha, double y, double yp, double rho_helix) {
  return yp * cos_alpha - (sin_alpha / cos_alpha) / rho_helix * y;
}
inline double exact_dipole_cos_pitch_of(double slope) { return 1.0 / std::sqrt(1.0 + slope * slope); }
inline double exact_dipole_cos_pitch(const DipoleEntrance& in, double y, double yp, bool square_face, double rho_helix) {
  const double across = exact_dipole_across_slope(in.cos_alpha, in.sin_alpha, y, yp, rho_helix);
  return exact_dipole_cos_pitch_of(square_face ? across : yp);
}
// The entrance state behind the entrance boundary's fringe (exact_dipole_fringe.h) for a ray at
// height y with the slope yp in the other plane: behind a pole face element (face_in) yp is the
// slope across the ray after the face's kick, which the face left in `in`; on the magnet's own
// square face yp is the slope against the reference and the face kicks with −tan α/ρ of the helix.
DipoleEntrance with_entrance_fringe(const DipoleEntrance& in, bool face_in, double y, double yp, double rho_helix);
// The thin ends of the exact trajectory's linear map at the dipole's own square faces (no pole face
// element there), into M (which holds the identity): bending plane bp, other plane q.
void exact_dipole_entry_end(Matrix6& M, int bp, int q, const DipoleEntrance& in, const ExactDipoleResult& r);
void exact_dipole_exit_end(Matrix6& M, int bp, int q, const ExactDipoleResult& r);
// The entries of such an end besides the identity's: M(bp,bp), M(bp+1,bp), M(bp+1,bp+1) in the
// bending plane and M(q+1,q), M(q+1,q+1) in the other.
struct ExactDipoleEnd {
  double m11, m21, m22, n21, n22;
};
inline ExactDipoleEnd exact_dipole_entry_entries(const DipoleEntrance& in, const ExactDipoleResult& r) {
  const double c = in.cos_alpha;
  const double t = in.sin_alpha / in.cos_alpha;
  const double k = t / r.radius;
  return {c, k * c, c * c, -(t / r.helix_radius), c};
}
inline ExactDipoleEnd exact_dipole_exit_entries(const ExactDipoleResult& r) {
  const double c = r.exit_cos;
  const double t = r.exit_slope;
  const double k = -(t / r.radius);
  return {1.0 / c, k / (c * c), 1.0 / (c * c), (t / r.helix_radius) / c, 1.0 / c};
}
// The other plane where the ray reaches the exit boundary of an exact dipole visit: its height y
// and its slope t across the ray, carried from (y, yp) by the plain entrance's end (n21, n22; only
// where the ray entered on the magnet's own face) and N slices of the body's block (the identity
// where the visit does not bend). Each entry and row is summed as the engine's products sum it.
struct OtherPlaneAtExit {
  double y, t;
};
inline OtherPlaneAtExit other_plane_at_exit(const BendEntries& body, bool bent, bool plain_entry, double n21,
                                            double n22, double y, double yp, int N) {
  const double q11 = bent ? body.q11 : 1.0, q12 = bent ? body.q12 : 0.0;
  const double q21 = bent ? body.q21 : 0.0, q22 = bent ? body.q22 : 1.0;
  const double b11 = plain_entry ? q11 + q12 * n21 : q11;
  const double b12 = plain_entry ? q12 * n22 : q12;
  const double b21 = plain_entry ? q21 + q22 * n21 : q21;
  const double b22 = plain_entry ? q22 * n22 : q22;
  OtherPlaneAtExit o{(0.0 + b11 * y) + b12 * yp, (0.0 + b21 * y) + b22 * yp};
  for (int k = 1; k < N; ++k) o = {(0.0 + q11 * o.y) + q12 * o.t, (0.0 + q21 * o.y) + q22 * o.t};
  return o;
}
// The exit behind the fringe of the magnet's own square exit boundary (exact_dipole_fringe.h): the
// ray crosses it at ε (sin_eps, cos_eps; slope = tan ε) at H from the reference exit point, with
// its path coordinate `path` there, on a helix of radius rho_helix; o is the other plane there,
// which the boundary kicks with tan ε/ρ.
inline ExitBehindFringe square_exit_fringe(double H, double sin_eps, double cos_eps, double slope, double rho_helix,
                                           double path, const OtherPlaneAtExit& o) {
  const double t1 = o.t + (slope / rho_helix) * o.y;
  return exit_fringe(H, sin_eps, cos_eps, 0.0, 1.0, path, o.y, o.t, t1, plain_face_kick_slope(slope, rho_helix, false));
}
inline ExactDipoleResult with_square_exit_fringe(const ExactDipoleResult& r, const OtherPlaneAtExit& o) {
  const ExitBehindFringe f =
      square_exit_fringe(r.face_offset, r.exit_sin, r.exit_cos, r.exit_slope, r.helix_radius, r.path, o);
  ExactDipoleResult behind = r;
  behind.exit_offset = f.on_face.offset;
  behind.exit_slope = f.on_face.slope;
  behind.face_path = f.on_face.face_path;
  behind.path = f.path;
  return behind;
}
// A pole face element of an exact dipole as the magnet's map takes it: its angle ψ (rad, as typed),
// the radius on which it focuses (mm, before the chromatic scaling), its fringe integrals and gap.
struct ExactFace {
  double psi = 0.0, rho = 0.0, k1 = 0.0, k2 = 0.0, gap = 0.0;
};
// A dipole on the exact trajectory with the pole face elements next to it in the walk, as one map
// (or one piece of a magnet cut by attached multipoles): dispatch code of the faces (7, 8), bending
// and other plane, sign of the bend, the dipole's radius (mm) and bend of the visit (rad), the field
// ratio, the chromatic factor, 1/γ², the field index, the faces in front and behind where they
// are, and whether the visit begins and ends at the magnet's field boundaries (not at a cut).
struct ExactMagnet {
  int code = 7, bp = 1, q = 3;
  double s = 1.0, rho0 = 0.0, theta = 0.0, f = 1.0, q0 = 1.0, g = 0.0, n_index = 0.0;
  double lag = 0.0;  // 1 − β0/β of the ray, as the run takes it for the path
  bool chromatic_scaling = false;
  bool face_in = false, face_after = false;
  bool fringe_in = true, fringe_out = true;
  ExactFace in, out;
};
// The ray (x, x', y, y', z) behind the magnet for the ray X in front of it (x, x', y, y', z, dp/p),
// as the handlers of its faces and dipole carry it: the bending plane and z from the exact
// trajectory, the other plane through the maps about it. False where the ray misses the exit or a
// face refuses it.
bool exact_magnet_ray(const ExactMagnet& m, const std::array<double, 6>& X, std::array<double, 5>& out);
// The terms of the magnet's map about the ray X that couple the other plane with the bending plane,
// z and dp/p, by central differences of exact_magnet_ray: the other plane's rows in the columns of
// the bending plane and of dp/p, the bending plane's and z's rows in the other plane's columns
// (zero elsewhere). False where a ray missed.
bool exact_magnet_coupling(const ExactMagnet& m, const std::array<double, 6>& X, Matrix6& K);
// The dipole handler's part: dipole i on the exact trajectory, walked in direction d, with the
// faces of its visit (face_in, face_after), its cuts (hide_before, hide_after: the visit is a piece
// that begins or ends at a cut), field ratio f and bend theta of the visit (rad). Where the ray in
// front of the visit (or of its entrance face) lies off the bending plane, forms the x–y terms
// and marks the element behind which add_exact_magnet_coupling adds them.
void take_exact_magnet_coupling(Program& p, int i, int d, bool face_in, bool face_after, bool hide_before,
                                bool hide_after, double f, double theta);
// Adds the x–y terms that the magnet behind the current element took (ExactMagnetCoupling).
void add_exact_magnet_coupling(Program& p);
// One slice of an exact dipole: R := exit·body·entry over the run dimension n, an end left out
// where it is null (the inner slices have neither).
void exact_dipole_slice(Matrix6& R, const Matrix6& body, const Matrix6* entry, const Matrix6* exit, int n);
// |cos ψ| below this counts as a face at 90°: within about 6e-8 degrees of it.
constexpr double POLE_FACE_COS_LIMIT = 1e-9;
// The entrance state of the exact trajectory where no pole face prepared one: the ray's offset x,
// slope xp and path z in the bending plane, on a face square to the reference (positive-bend frame:
// x and xp multiplied by s = ±1).
// cos α of a ray of slope tan α.
inline double cos_of_slope(double slope) { return 1.0 / std::sqrt(slope * slope + 1.0); }
inline DipoleEntrance square_entrance(double x, double xp, double z, double s) {
  DipoleEntrance in;
  in.offset = s * x;
  in.slope = s * xp;
  in.path = z;
  in.cos_alpha = cos_of_slope(in.slope);
  in.sin_alpha = in.slope * in.cos_alpha;
  in.sin_face = 0.0;
  in.cos_face = 1.0;
  return in;
}
// The entrance state of the exact trajectory at a pole face of angle psi (rad) in front of a
// dipole whose radius has the sign sigma, from the ray's offset x, slope xp and path z in the
// bending plane: `in` without its dipole, and the straight path ell from the face to the ray's
// crossing. Returns false for a face parallel to the ray.
bool pole_face_entrance(double x, double xp, double z, double sigma, double psi, DipoleEntrance& in, double& ell);
// The same with sin and cos of sigma·psi given.
inline bool pole_face_entrance(double x, double xp, double z, double sigma, double sin_face, double cos_face,
                        DipoleEntrance& in, double& ell) {
  const double x0 = sigma * x;
  in.slope = sigma * xp;
  in.cos_alpha = 1.0 / std::sqrt(1.0 + in.slope * in.slope);
  in.sin_alpha = in.slope * in.cos_alpha;
  in.sin_face = sin_face;
  in.cos_face = cos_face;
  const double denominator = in.cos_alpha * in.cos_face - in.sin_alpha * in.sin_face;
  const double lambda = x0 / denominator;
  in.offset = in.cos_alpha * lambda;
  ell = in.sin_face * lambda;
  in.path = z - ell;
  return !(std::fabs(denominator) < POLE_FACE_COS_LIMIT);
}
// The edge focusing kx, ky of a pole face of dispatch code 7 or 8 at angle psi on radius rho with
// the fringe integrals k1, k2 and the half gap. Returns false for a face at 90° or a radius 0.
// With other_slope given, also the derivative of the other plane's focusing by ψ (edge_focusing_slope).
bool pole_face_kicks(int code, double psi, double rho, double k1, double k2, double gap, double& kx, double& ky,
                     double* other_slope = nullptr);
// The slice of a pole face into R (which holds the identity): the kicks kx, ky and the straight
// path ell (along the reference) before (drift_first 1) or after (0) them; R(5,6) = g·ell in
// dimension n = 6. On the exact trajectory c is the cosine of the ray's angle to the reference and
// bp the bending plane: entering, the coordinates on the reference plane become those across the
// ray (position·c and slope·c² in the bending plane, slope·c in the other) before the kicks;
// leaving, they go back after them. c = 1 is the plain face.
void pole_face_matrix(Matrix6& R, double kx, double ky, double ell, int drift_first, double c, int bp, double g,
                      int n);
// pole_face_matrix's entries: the 2x2 blocks of planes 1 and 3 (R(j,j), R(j,j+1), R(j+1,j),
// R(j+1,j+1)) and R(5,6); the rest is the identity.
struct PoleFaceEntries {
  double m[2][4];
  double r56;
};
// One plane's entries m[0..3] of a pole face's slice: the kick k, the straight path ell and the
// factors a (position) and b (slope) of the coordinates across the ray.
inline void pole_face_plane(double* m, double k, double ell, int drift_first, double a, double b) {
  if (drift_first == 1) {
    m[0] = a;
    m[1] = a * ell;
    m[2] = k * a;
    m[3] = k * a * ell + b;
  } else {
    m[0] = 1.0 / a + ell * k / b;
    m[1] = ell / b;
    m[2] = k / b;
    m[3] = 1.0 / b;
  }
}
inline PoleFaceEntries pole_face_entries(double kx, double ky, double ell, int drift_first, double c, int bp, double g) {
  PoleFaceEntries f;
  for (const int j : {1, 3}) {
    // The coordinates across the ray: position·a, slope·b.
    const double a = j == bp ? c : 1.0;
    const double b = j == bp ? c * c : c;
    pole_face_plane(f.m[j / 2], j == 1 ? kx : ky, ell, drift_first, a, b);
  }
  f.r56 = g * ell;
  return f;
}
// Writes a pole face's entries into R (the 2x2 blocks of planes 1 and 3, and R56 in six dimensions).
void set_pole_face_entries(Matrix6& R, const PoleFaceEntries& f, int n);
// The drift part shared by drifts, slits and field-free solenoids and Wien filters.
HandlerExit drift_slices(Program& p, double length);
// The slices of a uniform field element of length L and strength K (solenoid, Wien filter): K
// takes the chromatic scaling and becomes the run's strength, a plot run cuts at least two slices,
// and the slice length and flight time are set. Returns the slice length.
double field_slices(Program& p, double L, double& K);
// The piece logic of a quadrupole or dipole with attached multipoles. Returns true when the
// handler is to return `exit` at once (the restoring visit); otherwise the handler computes the
// current piece, whose parameter 4 length_parameter() gives.
bool cut_into_pieces(Program& p, HandlerExit& exit);

}  // namespace tarvo

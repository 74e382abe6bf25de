// The plan of a block transport: the element walk of the run, and for each element the step its
// handler would make, with the settings that control elements switch along the walk.
#include "optics/cloud_block_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/apertures.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/thin_kicks.h"
#include "program/program.h"

namespace tarvo::cloud_blocks {

namespace {

// The settings that elements of the line switch while the engine walks it.
struct WalkSettings {
  bool field_index_mode = false;
  double fringe_k1 = 0.0, fringe_k2 = 0.0, default_field_index = 0.0;
  bool exact_dipole = false;
  int pending_pole_face = 0;

  bool operator==(const WalkSettings& o) const {
    return field_index_mode == o.field_index_mode && exact_dipole == o.exact_dipole &&
           pending_pole_face == o.pending_pole_face && same_bits(fringe_k1, o.fringe_k1) &&
           same_bits(fringe_k2, o.fringe_k2) && same_bits(default_field_index, o.default_field_index);
  }
};

// The terms of a linear step R·x + D over rows 1..rows and columns 1..n; with `g_term` the term
// (5, 6) is the particle's g·gL − sub. A row whose sum starts from +0 leaves out the terms with a
// coefficient of exactly 0; a row starting from −0 keeps them all, as ±0 terms decide its sign.
// Returns false when row 6 would change dp/p (the particle's 1/γ² is taken once).
bool linear_terms(Step& s, const Matrix6& R, int rows, int n, const std::array<double, 6>& D, bool g_term = false,
                  double gL = 0.0, double sub = 0.0) {
  s.kind = StepKind::Linear;
  s.offset = D;
  s.rows = rows;
  s.terms.clear();
  if (rows == 6) {
    if (D[5] != 0.0) return false;
    for (int j = 1; j <= 6; ++j)
      if (R(6, j) != (j == 6 ? 1.0 : 0.0)) return false;
  }
  // Each row keeps a multiple of its own coordinate, so that a coordinate that is not finite stays so.
  for (int k = 1; k <= rows; ++k)
    if (R(k, k) == 0.0) return false;
  for (int k = 1; k <= rows; ++k) {
    const bool all = std::signbit(D[static_cast<std::size_t>(k - 1)]);
    for (int j = 1; j <= n; ++j) {
      if (g_term && k == 5 && j == 6) {
        s.terms.push_back({k - 1, j - 1, gL, true, sub});
        continue;
      }
      if (all || R(k, j) != 0.0) s.terms.push_back({k - 1, j - 1, R(k, j)});
    }
  }
  return true;
}

bool same_family(const QuadrupoleFamily& a, const QuadrupoleFamily& b) {
  return same_bits(a.k, b.k) && same_bits(a.L0, b.L0);
}

bool same_family(const PoleFaceFamily& a, const PoleFaceFamily& b) {
  return a.code == b.code && same_bits(a.psi, b.psi) && same_bits(a.tp, b.tp) && same_bits(a.A, b.A) &&
         same_bits(a.k1, b.k1) && same_bits(a.k2, b.k2) && same_bits(a.gap, b.gap) && same_bits(a.rho, b.rho);
}

template <typename Family>
int family_index(std::vector<Family>& families, const Family& f) {
  for (std::size_t m = 0; m < families.size(); ++m)
    if (same_family(families[m], f)) return static_cast<int>(m);
  families.push_back(f);
  return static_cast<int>(families.size() - 1);
}

// The dipole of dispatch code 5 or 6 as its handler makes it.
bool dipole_step(Program& p, int i, int code, const RunConstants& rc, WalkSettings& w, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (p.ELEMENT_RECORD2[i].component_first > 0) return false;  // cut into pieces
  const double A = t.param(i, 4);
  const double rho0 = t.param(i, 5);
  const double theta = p.BEAM_STATE.degree_factor * A / 1;
  if (theta != 0.0 && rho0 == 0.0) return false;  // the engine refuses the run
  double f = 1.0;
  if (w.pending_pole_face == 0) w.pending_pole_face = seam_entrance_face(t, i);
  if (w.pending_pole_face > 0) {
    const int named = std::clamp(t.subtype(w.pending_pole_face), 1, MAX_ELEMENTS);
    const double rhoP = t.param(named, 5);
    if (rhoP != 0.0 && rho0 != 0.0) f = rho0 / rhoP;
    w.pending_pole_face = 0;
  }
  const bool exact_mode = w.exact_dipole && !w.field_index_mode;
  if (exact_mode && theta == 0.0) return false;
  if (exact_mode) {
    const int face = code + 2;
    s.kind = StepKind::ExactDipole;
    s.code = code;
    s.u = code == 5 ? 1 : 3;
    s.v = 4 - s.u;
    s.rho = rho0;
    s.theta = theta;
    s.sign = theta > 0.0 ? 1.0 : -1.0;
    s.f = f;
    s.field_index = w.default_field_index;
    s.face_before = type_at(p, i - 1) == face;
    s.face_after = type_at(p, i + 1) == face && t.subtype(i + 1) >= 0;
    s.psi_exit = s.face_after ? s.sign * t.param(i + 1, 4) * p.BEAM_STATE.degree_factor : 0.0;
    s.angles = exact_dipole_angles(s.sign, s.psi_exit, s.theta, 1);
    s.root_p = std::sqrt(std::fabs(1.0 - s.field_index));
    s.root_q = std::sqrt(std::fabs(s.field_index));
    return true;
  }
  const int n = rc.six ? 6 : 4;
  const int rows = rc.six ? 5 : 4;  // dp/p is put back after the dipole
  Matrix6 R = Matrix6::identity();
  const std::array<double, 6> zero{};
  const double L = theta * rho0;
  if (theta == 0.0) return linear_terms(s, R, rows, n, zero);
  const double index = w.field_index_mode ? t.param(i, 6) : w.default_field_index;
  const int bp = code == 5 ? 1 : 3;
  const double path_term = dipole_slice(R, bp, 4 - bp, index, rho0, theta, L, 0.0, rc.six);
  if (!linear_terms(s, R, rows, n, zero, rc.six, L, path_term)) return false;
  s.shift_dp = rc.six;
  s.inv_f = 1.0 / f;
  return true;
}

// The electric deflector of dispatch code 25 or 26 as its handler makes it.
bool deflector_step(Program& p, int i, int code, const RunConstants& rc, const WalkSettings& w, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int n = rc.six ? 6 : 4;
  Matrix6 R = Matrix6::identity();
  const double theta = p.BEAM_STATE.degree_factor * t.param(i, 4) / 1;
  const double rho = t.param(i, 5);
  if (theta == 0.0) return linear_terms(s, R, n, n, {});
  if (rho == 0.0) return false;  // the engine refuses the run
  const double index = w.field_index_mode ? t.param(i, 6) : 1.0;
  const double L = theta * rho;
  const int bp = code == 25 ? 1 : 3;
  const double sub = electric_bend_slice(R, bp, 4 - bp, index, p.BEAM_STATE.velocity / 100.0, rho, theta, L, 0.0, rc.six);
  return linear_terms(s, R, n, n, {}, rc.six, L, sub);
}

// The fringe integrals of pole face i with the run's values as the walk has them there.
void fringe_integrals(Program& p, int i, const WalkSettings& w, double& k1, double& k2) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const double kept_k1 = e.fringe_k1, kept_k2 = e.fringe_k2;
  e.fringe_k1 = w.fringe_k1;
  e.fringe_k2 = w.fringe_k2;
  pole_face_fringe_integrals(p, i, k1, k2);
  e.fringe_k1 = kept_k1;
  e.fringe_k2 = kept_k2;
}

// The pole face of dispatch code 7 or 8 as its handler makes it.
bool pole_face_step(Program& p, int i, int code, const RunConstants& rc, WalkSettings& w, Plan& plan, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (t.subtype(i) < 0) return true;
  const double psi = p.BEAM_STATE.degree_factor * t.param(i, 4);
  const double rho_face = t.param(std::clamp(t.subtype(i), 1, MAX_ELEMENTS), 5);
  const bool dipole_behind = type_at(p, i + 1) == code - 2;
  if (dipole_behind) w.pending_pole_face = i;
  // A face whose dipole stands at the other end of the ring takes its nominal angle.
  if (w.exact_dipole && !w.field_index_mode && !face_across_seam(t, i)) {
    if (dipole_behind)
      s.kind = StepKind::ExactEntranceFace;
    else if (type_at(p, i - 1) == code - 2)
      s.kind = StepKind::ExactExitFace;
    else
      return true;  // a face without its dipole does nothing on the exact trajectory
    s.code = code;
    s.psi = psi;
    s.rho = rho_face;
    s.sigma = rho_face < 0.0 ? -1.0 : 1.0;
    s.sin_face = std::sin(s.sigma * psi);
    s.cos_face = std::cos(s.sigma * psi);
    s.gap = t.param(i, 7);
    fringe_integrals(p, i, w, s.k1, s.k2);
    return true;
  }
  const double sp = std::sin(psi), cp = std::cos(psi);
  if (std::fabs(cp) < 1e-9 || rho_face == 0.0) return false;  // the engine refuses the run
  const double tp = sp / cp;
  const double A = (1.0 + sp * sp) / cp;
  double k1 = 0.0, k2 = 0.0;
  fringe_integrals(p, i, w, k1, k2);
  const PoleFaceFamily family{code, psi, tp, A, k1, k2, t.param(i, 7), rho_face};
  if (rc.chromatic) {
    s.kind = StepKind::PoleFaceFamily;
    s.family = family_index(plan.pole_faces, family);
    return true;
  }
  const EdgeFocusing h = edge_focusing(psi, tp, A, k1, k2, family.gap, rho_face);
  const double kx = code == 7 ? h.hp : h.hq;
  const double ky = code == 7 ? h.hq : h.hp;
  Matrix6 R = Matrix6::identity();
  const double ell = 0.0;
  R(2, 1) = kx;
  R(1, 2) = ell;
  R(1, 1) = 1.0 + ell * kx;
  R(4, 3) = ky;
  R(3, 4) = ell;
  R(3, 3) = 1.0 + ell * ky;
  const int n = rc.six ? 6 : 4;
  return linear_terms(s, R, n, n, {});
}

bool multipole_step(Program& p, int i, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int subtype = t.subtype(i);
  if (subtype <= 0) return true;
  s.kind = StepKind::Multipole;
  s.order = subtype % 10;
  s.skew = std::abs(t.type(i)) == 22;
  s.k = t.param(i, 5);
  s.length = t.param(i, 4);
  s.shift = t.param(i, 7);
  s.kicks = multipole_order_class(s.order) <= p.CALC_CONTROL.CALC_ORDER && s.order >= 1 && s.order <= 9;
  if (s.kicks && p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(i)] > 0) return false;  // a timed strength
  if (s.kicks && s.order == 9 && s.length == 0.0) return false;  // the engine refuses the run
  for (std::size_t k = 0; k < 4; ++k)
    s.bounds[k] = 100.0 * static_cast<double>(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[k + 1]);
  return true;
}

// A solenoid (23) or Wien filter (24) of strength K ≠ 0: the first-order slice, whose strength
// follows each particle's momentum in a chromatic run.
bool field_step(Program& p, int i, int code, const RunConstants& rc, Plan& plan, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double K = t.param(i, 5);
  const double velocity = p.BEAM_STATE.velocity;
  const double gamma = code == 24 ? 1.0 / std::sqrt(1.0 - velocity * velocity * 0.0001) : 0.0;
  MatrixFamily f{code, K, t.param(i, 4) / 1, gamma, 0, {}};
  const int n = rc.six ? 6 : 4;
  // R(5,6) = g·(the length of a solenoid, the path term of a Wien filter).
  const double gL = code == 24 ? wien_filter_path(K, f.l) : f.l;
  if (!rc.chromatic) return linear_terms(s, family_matrix(f, K), n, n, {}, rc.six, gL, 0.0);
  // The entries that the slice sets at all (a strength that is not a number marks each of them),
  // as one particle's strength may make 0 what another's does not. A Wien filter's path term
  // follows the particle's strength: its R(5,6) is an entry of the family, formed with g.
  const Matrix6 entries = family_matrix(f, std::numeric_limits<double>::quiet_NaN());
  if (!linear_terms(s, entries, n, n, {}, rc.six && code == 23, f.l, 0.0)) return false;
  std::size_t m = 0;
  for (; m < plan.matrices.size(); ++m) {
    const MatrixFamily& o = plan.matrices[m];
    if (o.code == code && same_bits(o.K, K) && same_bits(o.l, f.l) && same_bits(o.gamma, f.gamma)) break;
  }
  if (m == plan.matrices.size()) {
    f.first_array = plan.matrix_arrays;
    for (const Term& term : s.terms)
      if (!term.per_particle) f.entries.emplace_back(term.k + 1, term.j + 1);
    plan.matrix_arrays += static_cast<int>(f.entries.size());
    plan.matrices.push_back(f);
  }
  const MatrixFamily& family = plan.matrices[m];
  int a = family.first_array;
  for (Term& term : s.terms)
    if (!term.per_particle) term.array = a++;
  return a == family.first_array + static_cast<int>(family.entries.size());
}

// The step of element i, as the loop head and the element's handler make it, with the settings
// `w` as the walk has them there. Returns false for an element that the block transport does not
// carry.
bool make_step(Program& p, int i, const RunConstants& rc, WalkSettings& w, Plan& plan, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  s = Step{};
  s.element = i;
  const int type = t.type_or_none(i);
  if (type < 1) return true;
  const int code = type == 3 ? (t.param(i, 5) > 0.0 ? 4 : 3) : type;
  if (element_handler(code) == nullptr) return true;
  const int n = rc.six ? 6 : 4;
  s.u = code % 2 == 1 ? 1 : 3;
  s.v = 4 - s.u;
  Matrix6 R = Matrix6::identity();
  const std::array<double, 6> zero{};
  switch (code) {
    case 1:
      R(2, 1) = R(4, 3) = t.param(i, 5);
      return linear_terms(s, R, n, n, zero);
    case 2:
      s.kind = StepKind::Drift;
      s.L = t.param(i, 4);
      return true;
    case 16: {
      switch (t.subtype(i)) {
        case 1: w.field_index_mode = true; break;
        case -1: w.field_index_mode = false; break;
        case 7:
          w.fringe_k1 = t.param(i, 5);
          w.fringe_k2 = t.param(i, 6);
          w.default_field_index = t.param(i, 7);
          break;
        case 8:
          if (t.param(i, 4) == 0.0) w.exact_dipole = false;
          if (t.param(i, 4) == 1.0) w.exact_dipole = true;
          break;
        default: break;
      }
      std::array<double, 6> D{};
      control_offsets(p, i, D);
      return linear_terms(s, R, n, n, D);
    }
    case 17:
    case 18:
      s.kind = StepKind::Slit;
      s.L = t.param(i, 4);
      ELAPER(p, i, 15 - code, s.upper_in, s.lower_in, s.upper_out, s.lower_out);
      return true;
    case 25:
    case 26: return deflector_step(p, i, code, rc, w, s);
    case 27:
    case 28:
    case 29:
    case 30:
      // The electric deflectors' pole faces and monitors: the identity.
      return linear_terms(s, R, n, n, zero);
    case 9:
    case 10:
      R(s.u, s.u) = t.param(i, 4);
      R(s.u + 1, s.u) = t.param(i, 5);
      R(s.u, s.u + 1) = t.param(i, 6);
      R(s.u + 1, s.u + 1) = t.param(i, 7);
      return linear_terms(s, R, n, n, zero);
    case 11: {
      const double theta = t.param(i, 5) * p.BEAM_STATE.degree_factor;
      const double c = std::cos(theta), sn = std::sin(theta);
      R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = c;
      R(1, 3) = R(2, 4) = sn;
      R(3, 1) = R(4, 2) = -sn;
      return linear_terms(s, R, n, n, zero);
    }
    case 5:
    case 6: return dipole_step(p, i, code, rc, w, s);
    case 7:
    case 8: return pole_face_step(p, i, code, rc, w, plan, s);
    case 21:
    case 22: return multipole_step(p, i, s);
    case 23:
    case 24:
      if (t.param(i, 5) == 0.0) {
        s.kind = StepKind::Drift;
        s.L = t.param(i, 4);
        return true;
      }
      return field_step(p, i, code, rc, plan, s);
    case 3:
    case 4: {
      if (t.param(i, 4) == 0.0) {
        const double kx = t.param(i, 5);
        if (rc.chromatic) {
          s.kind = StepKind::ChromaticThinQuadrupole;
          s.k = kx;
          return true;
        }
        R(2, 1) = kx;
        R(4, 3) = -kx;
        return linear_terms(s, R, n, n, zero);
      }
      if (std::abs(type) == 3 && p.ELEMENT_RECORD2[i].component_first > 0) return false;  // cut into pieces
      const double k = t.param(i, 5);
      s.L = t.param(i, 4);
      if (rc.exact) {
        s.limit = lengthening_limit(p, i);
        if (k == 0.0) {
          s.kind = StepKind::StraightQuadrupole;
        } else if (rc.chromatic) {
          s.kind = StepKind::QuadrupoleFamily;
          s.family = family_index(plan.quadrupoles, QuadrupoleFamily{k, s.L});
        } else {
          s.kind = StepKind::Quadrupole;
          s.map = QuadrupoleEndRay(k, s.L);
        }
        return true;
      }
      thick_quadrupole_slice(R, s.u, s.v, k, s.L);
      return linear_terms(s, R, n, n, zero, rc.six, s.L / 1, 0.0);
    }
    default:
      return false;
  }
}

}  // namespace

// The element walk of the engine's loop head and period end, for a run of `turns` periods.
bool make_sequence(const CalcControl& c, int turns, Sequence& s) {
  const int start = c.START_ELEMENT, end = c.END_ELEMENT;
  if (static_cast<long long>(turns) * end - 1 < 0) return true;  // the run ends before any element
  if (start < 1 || start > MAX_ELEMENTS || end > MAX_ELEMENTS) return false;
  s.first_from = start;
  s.first_to = std::max(start, end);
  s.repeat_to = std::max(2, end);
  s.repeats = turns - 1;
  return true;
}

bool plain_run(const Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  // The earlier build tracks its cloud one particle at a time, every particle with the reference
  // particle's species, from records kept as offsets from record 0.
  if (p.earlier_build()) return false;
  return c.COMPRESSION_STATE != 1 && p.RUN_FLAGS.FIRST_STRIPPER <= 0 && !c.SEPARATE_PARTICLE && !c.SPACE_CHARGE &&
         c.REQUEST_MODE == 0 && !e.start_state.valid && c.RUN_LIMIT == RUN_LIMIT_NONE &&
         e.RESUME_STATE == RESUME_NEW_RUN;
}

// The slice of a solenoid or Wien filter family at strength K (a Wien filter's R(5,6) per unit 1/γ²).
Matrix6 family_matrix(const MatrixFamily& f, double K) {
  Matrix6 R = Matrix6::identity();
  if (f.code == 23) {
    solenoid_slice(R, K, f.l);
  } else {
    wien_filter_slice(R, K, f.l, f.gamma);
    R(5, 6) = wien_filter_path(K, f.l);
  }
  return R;
}

// The plans of the first period and of the periods after it, with the settings the walk switches.
bool make_plan(Program& p, const Sequence& seq, const RunConstants& rc, Plan& plan) {
  WalkSettings w;
  w.fringe_k1 = p.BEAM_STATE.FRINGE_INTEGRALS[0];
  w.fringe_k2 = p.BEAM_STATE.FRINGE_INTEGRALS[1];
  w.exact_dipole = p.RUN_FLAGS.EXACT_DIPOLE;
  plan.first.assign(static_cast<std::size_t>(std::max(seq.first_to, 0)) + 1, Step{});
  for (int e = seq.first_from; e <= seq.first_to; ++e)
    if (!make_step(p, e, rc, w, plan, plan.first[static_cast<std::size_t>(e)])) return false;
  if (seq.repeats <= 0) return true;
  const WalkSettings after_first = w;
  plan.repeat.assign(static_cast<std::size_t>(seq.repeat_to) + 1, Step{});
  for (int e = seq.repeat_from; e <= seq.repeat_to; ++e)
    if (!make_step(p, e, rc, w, plan, plan.repeat[static_cast<std::size_t>(e)])) return false;
  // Every later period must see the settings of the second.
  return seq.repeats == 1 || w == after_first;
}

}  // namespace tarvo::cloud_blocks

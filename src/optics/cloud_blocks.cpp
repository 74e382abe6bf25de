// The block transport of a particle cloud: a plan of one step per element (the element's map with
// its constants taken once), then blocks of particles as coordinate arrays through the plan.
//
// Why the numbers are the engine's: in a tracking run every element is one slice; the engine forms
// each coordinate as s = 0 + Σ R(k, j)·x(j) over all j and then puts in the exact end ray. The steps
// below form the same sums in the same order, leaving out the terms whose coefficient is exactly
// 0 (for finite coordinates such a term adds ±0 to a sum that starts at +0, which changes nothing),
// and compute the exact end rays and thin kicks through the very functions the handlers use.
// What the engine takes from the particle's own momentum deviation (1/γ², the chromatic factor)
// is formed once per particle; a map that depends on it (a quadrupole's exact end ray, a pole
// face's edge focusing) is formed per particle for each set of element constants (a family: the
// elements of one strength and length share it). A coordinate that is not finite stays not finite
// through every step (each step keeps a non-zero multiple of its own coordinate), so the particles
// that the engine stops for that are found at the next slit, multipole or at the end and handed
// back to the engine.
#include "optics/cloud_blocks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "model/apertures.h"
#include "model/constants.h"
#include "optics/element_loop.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "optics/elements/thin_kicks.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int BLOCK = 256;

enum class StepKind : std::uint8_t {
  Skip,
  Drift,
  Slit,
  Quadrupole,          // exact end ray, one map for every particle
  QuadrupoleFamily,    // exact end ray, the map of each particle's momentum
  StraightQuadrupole,  // exact end ray of strength 0
  Linear,
  ChromaticThinQuadrupole,
  PoleFaceFamily,
  Multipole,
  ExactEntranceFace,   // the exact dipole trajectory, particle by particle: the face in front,
  ExactDipole,         // the dipole,
  ExactExitFace,       // the face behind it
};

// One term R(k, j)·x(j) of a linear step; a term `per_particle` has the coefficient g·r − r_sub
// with g the particle's 1/γ², a term with an `array` (≥ 0) the coefficients of the block's
// particles in that array of the matrix families.
struct Term {
  int k, j;
  double r;
  bool per_particle = false;
  double r_sub = 0.0;
  int array = -1;
};

struct Step {
  StepKind kind = StepKind::Skip;
  double L = 0.0;                    // drift or slit length, quadrupole length L0 (mm)
  int element = 0;                   // the element (a slit or multipole names itself as the loss)
  int u = 1, v = 3;                  // first coordinate of the focusing and the defocusing plane (1 or 3)
  double upper_in = 0.0, lower_in = 0.0, upper_out = 0.0, lower_out = 0.0;  // slit jaws (mm)
  double limit = 0.0;                // quadrupole: bound of the path lengthening
  QuadrupoleEndRay map;              // quadrupole of non-zero strength
  int family = 0;                    // quadrupole or pole-face family
  double k = 0.0;                    // strength of a zero-length quadrupole or a multipole
  // Linear step: its offsets and terms, row by row, j ascending, over rows 1..rows.
  std::array<double, 6> offset{};
  std::vector<Term> terms;
  int rows = 6;
  bool shift_dp = false;             // a dipole: dp/p enters as (1/f + dp/p) − 1 and is kept
  double inv_f = 1.0;
  // Multipole.
  int order = 0;
  bool skew = false, kicks = false;
  double length = 0.0, shift = 0.0;
  std::array<double, 4> bounds{};    // the tracking bounds of x, x', y, y'
  // Exact dipole trajectory: the face's angle, radius and fringe integrals; the dipole's sign of
  // bend, radius, bend, field ratio, field index, exit face angle and neighbouring faces.
  int code = 0;
  double psi = 0.0, rho = 0.0, sigma = 1.0, k1 = 0.0, k2 = 0.0, gap = 0.0;
  double sign = 1.0, theta = 0.0, f = 1.0, field_index = 0.0, psi_exit = 0.0;
  bool face_before = false, face_after = false;
};

// The run's constants that every step shares.
struct RunConstants {
  bool six = true;        // the run carries z and dp/p (dimension 6)
  bool exact = false;     // exact end rays and path excess (order 3 or more)
  bool chromatic = false; // the strengths follow a particle's momentum deviation
};

// The settings that elements of the line switch while the engine walks it.
struct WalkSettings {
  bool field_index_mode = false;
  double fringe_k1 = 0.0, fringe_k2 = 0.0, default_field_index = 0.0;
  bool exact_dipole = false;
  int pending_pole_face = 0;

  bool operator==(const WalkSettings& o) const {
    return field_index_mode == o.field_index_mode && exact_dipole == o.exact_dipole &&
           pending_pole_face == o.pending_pole_face && std::bit_cast<std::uint64_t>(fringe_k1) == std::bit_cast<std::uint64_t>(o.fringe_k1) &&
           std::bit_cast<std::uint64_t>(fringe_k2) == std::bit_cast<std::uint64_t>(o.fringe_k2) &&
           std::bit_cast<std::uint64_t>(default_field_index) == std::bit_cast<std::uint64_t>(o.default_field_index);
  }
};

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The constants of a quadrupole family: strength and length.
struct QuadrupoleFamily {
  double k, L0;
};
constexpr int QUADRUPOLE_FIELDS = 12;

// The constants of a pole-face family.
struct PoleFaceFamily {
  int code;
  double psi, tp, A, k1, k2, gap, rho;
};

// The constants of a solenoid or Wien filter family (dispatch code 23 or 24) and the arrays of
// its matrix entries in the block, one per entry (k, j) that is not 0.
struct MatrixFamily {
  int code;
  double K, l, gamma;
  int first_array = 0;
  std::vector<std::pair<int, int>> entries;
};

// The transverse slice of a solenoid or Wien filter family at strength K.
Matrix6 family_matrix(const MatrixFamily& f, double K) {
  Matrix6 R = Matrix6::identity();
  if (f.code == 23)
    solenoid_slice(R, K, f.l);
  else
    wien_filter_slice(R, K, f.l, f.gamma);
  return R;
}

// The element sequence of a run: the first period from the start element, then `repeats` periods
// from element 2; each period runs up to and including its end element.
struct Sequence {
  int first_from = 0, first_to = -1;
  int repeat_from = 2, repeat_to = 1;
  int repeats = 0;
};

struct Plan {
  std::vector<Step> first, repeat;  // by element: the first period, the periods after it
  std::vector<QuadrupoleFamily> quadrupoles;
  std::vector<PoleFaceFamily> pole_faces;
  std::vector<MatrixFamily> matrices;
  int matrix_arrays = 0;
};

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
  return c.COMPRESSION_STATE != 1 && p.RUN_FLAGS.FIRST_STRIPPER <= 0 && !c.SEPARATE_PARTICLE && !c.SPACE_CHARGE &&
         c.REQUEST_MODE == 0 && !e.start_state.valid && c.RUN_LIMIT == RUN_LIMIT_NONE &&
         e.RESUME_STATE == RESUME_NEW_RUN;
}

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

bool same_family(const QuadrupoleFamily& a, const QuadrupoleFamily& b) { return same_bits(a.k, b.k) && same_bits(a.L0, b.L0); }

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
  if (w.exact_dipole && !w.field_index_mode) {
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
  for (std::size_t k = 0; k < 4; ++k) s.bounds[k] = 100.0 * static_cast<double>(p.PLOT_SETTINGS.PLOT_SCALE_VALUES[k + 1]);
  return true;
}

// A solenoid (23) or Wien filter (24) of strength K ≠ 0: the first-order slice, whose strength
// follows each particle's momentum in a chromatic run.
bool field_step(Program& p, int i, int code, const RunConstants& rc, Plan& plan, Step& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double K = t.param(i, 5);
  const double velocity = p.BEAM_STATE.velocity;
  MatrixFamily f{code, K, t.param(i, 4) / 1, code == 24 ? 1.0 / std::sqrt(1.0 - velocity * velocity * 0.0001) : 0.0, 0, {}};
  const int n = rc.six ? 6 : 4;
  if (!rc.chromatic) return linear_terms(s, family_matrix(f, K), n, n, {}, rc.six, f.l, 0.0);
  // The entries that the slice sets at all (a strength that is not a number marks each of them),
  // as one particle's strength may make 0 what another's does not.
  const Matrix6 entries = family_matrix(f, std::numeric_limits<double>::quiet_NaN());
  if (!linear_terms(s, entries, n, n, {}, rc.six, f.l, 0.0)) return false;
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
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
      // Electric deflecting fields and their pole faces (a length only) and monitors: the identity.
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
        s.limit = t.param(i, 6);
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

// A block of particles as coordinate arrays, with what each particle's momentum gives.
struct Block {
  int n = 0;
  alignas(64) double x[6][BLOCK];
  alignas(64) double scratch[6][BLOCK];
  alignas(64) double shifted[BLOCK];  // a dipole's dp/p
  alignas(64) double g[BLOCK];        // 1/γ²
  alignas(64) double q[BLOCK];        // chromatic factor sqrt(1/(1 + dp/p)), 1 without the scaling
  alignas(64) double qq[BLOCK];       // q·q
  alignas(64) double factor[BLOCK];   // sqrt(1/(1 + dp/p)) also without the scaling
  DipoleEntrance entrance[BLOCK];     // the exact trajectory's entrance and exit records
  DipoleExit exit[BLOCK];
  bool exact_hit = false;             // a particle followed the exact trajectory through a dipole
  alignas(64) double kx[BLOCK];
  alignas(64) double ky[BLOCK];
  int index[BLOCK];
  bool alive[BLOCK];
  std::vector<double> quadrupoles;    // QUADRUPOLE_FIELDS arrays per quadrupole family
  std::vector<double> pole_faces;     // kx and ky per pole-face family
  std::vector<double> matrices;       // the matrix families' entries
};

bool finite(const Block& b, int j) {
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(b.x[k][j])) return false;
  return true;
}

// Each family's map for the particles of the block; neighbours of one momentum share it.
void form_families(Block& b, const Plan& plan) {
  for (std::size_t f = 0; f < plan.quadrupoles.size(); ++f) {
    double* d = b.quadrupoles.data() + f * QUADRUPOLE_FIELDS * BLOCK;
    const QuadrupoleFamily& family = plan.quadrupoles[f];
    for (int j = 0; j < b.n; ++j) {
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        for (int m = 0; m < QUADRUPOLE_FIELDS; ++m) d[m * BLOCK + j] = d[m * BLOCK + j - 1];
        continue;
      }
      const QuadrupoleEndRay map(family.k * b.q[j], family.L0);
      const double fields[QUADRUPOLE_FIELDS] = {map.c,    map.s_k,   map.ks,   map.ch,   map.sh_k,  map.ksh,
                                                map.a_uu, map.a_uup, map.a_upup, map.a_vv, map.a_vvp, map.a_vpvp};
      for (int m = 0; m < QUADRUPOLE_FIELDS; ++m) d[m * BLOCK + j] = fields[m];
    }
  }
  for (std::size_t f = 0; f < plan.pole_faces.size(); ++f) {
    double* kx = b.pole_faces.data() + f * 2 * BLOCK;
    double* ky = kx + BLOCK;
    const PoleFaceFamily& h = plan.pole_faces[f];
    for (int j = 0; j < b.n; ++j) {
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        kx[j] = kx[j - 1];
        ky[j] = ky[j - 1];
        continue;
      }
      const EdgeFocusing e = edge_focusing(h.psi, h.tp, h.A, h.k1, h.k2, h.gap, h.rho / b.qq[j]);
      kx[j] = h.code == 7 ? e.hp : e.hq;
      ky[j] = h.code == 7 ? e.hq : e.hp;
    }
  }
  for (const MatrixFamily& f : plan.matrices) {
    double* d = b.matrices.data() + static_cast<std::size_t>(f.first_array) * BLOCK;
    for (int j = 0; j < b.n; ++j) {
      const std::size_t count = f.entries.size();
      if (j > 0 && same_bits(b.q[j], b.q[j - 1])) {
        for (std::size_t m = 0; m < count; ++m) d[m * BLOCK + static_cast<std::size_t>(j)] = d[m * BLOCK + static_cast<std::size_t>(j) - 1];
        continue;
      }
      const Matrix6 R = family_matrix(f, b.q[j] * f.K * b.q[j]);
      for (std::size_t m = 0; m < count; ++m)
        d[m * BLOCK + static_cast<std::size_t>(j)] = R(f.entries[m].first, f.entries[m].second);
    }
  }
}

void drift(Block& b, double l, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double* __restrict g = b.g;
  const bool exact = rc.exact, six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double X[6] = {x0[j], x1[j], x2[j], x3[j], x4[j], x5[j]};
    const DriftEndRay end = drift_end_ray(X, 1, l, g[j], exact);
    x0[j] = end.x;
    x1[j] = 0.0 + X[1];
    x2[j] = end.y;
    x3[j] = 0.0 + X[3];
    if (six) {
      x4[j] = end.z;
      x5[j] = 0.0 + X[5];
    }
  }
}

void quadrupole(Block& b, const Step& s, const RunConstants& rc) {
  double* __restrict u = b.x[s.u - 1];
  double* __restrict up = b.x[s.u];
  double* __restrict v = b.x[s.v - 1];
  double* __restrict vp = b.x[s.v];
  double* __restrict z = b.x[4];
  double* __restrict dp = b.x[5];
  const double* __restrict g = b.g;
  const QuadrupoleEndRay map = s.map;
  const double limit = s.limit, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    map.apply(u[j], up[j], v[j], vp[j], limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], dp[j], g[j], L0, dL);
      dp[j] = 0.0 + dp[j];
    }
  }
}

void quadrupole_family(Block& b, const Step& s, const RunConstants& rc) {
  double* __restrict u = b.x[s.u - 1];
  double* __restrict up = b.x[s.u];
  double* __restrict v = b.x[s.v - 1];
  double* __restrict vp = b.x[s.v];
  double* __restrict z = b.x[4];
  double* __restrict dp = b.x[5];
  const double* __restrict g = b.g;
  const double* __restrict d = b.quadrupoles.data() + static_cast<std::size_t>(s.family) * QUADRUPOLE_FIELDS * BLOCK;
  const double limit = s.limit, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    QuadrupoleEndRay::quadrupole_end_ray(d[j], d[BLOCK + j], d[2 * BLOCK + j], d[3 * BLOCK + j], d[4 * BLOCK + j],
                                         d[5 * BLOCK + j], d[6 * BLOCK + j], d[7 * BLOCK + j], d[8 * BLOCK + j],
                                         d[9 * BLOCK + j], d[10 * BLOCK + j], d[11 * BLOCK + j], u[j], up[j], v[j], vp[j],
                                         limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], dp[j], g[j], L0, dL);
      dp[j] = 0.0 + dp[j];
    }
  }
}

void straight_quadrupole(Block& b, double L0, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double* __restrict g = b.g;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double dL = straight_lengthening(L0, x1[j], x3[j]);
    x0[j] = x0[j] + L0 * x1[j];
    x2[j] = x2[j] + L0 * x3[j];
    x1[j] = 0.0 + x1[j];
    x3[j] = 0.0 + x3[j];
    if (six) {
      x4[j] = quadrupole_end_z(x4[j], x5[j], g[j], L0, dL);
      x5[j] = 0.0 + x5[j];
    }
  }
}

void linear(Block& b, const Step& s) {
  const double* column[6] = {b.x[0], b.x[1], b.x[2], b.x[3], b.x[4], b.x[5]};
  if (s.shift_dp) {
    const double inv_f = s.inv_f;
    for (int j = 0; j < b.n; ++j) b.shifted[j] = (inv_f + b.x[5][j]) - 1.0;
    column[5] = b.shifted;
  }
  for (int k = 0; k < s.rows; ++k) std::fill_n(b.scratch[k], b.n, s.offset[static_cast<std::size_t>(k)]);
  for (const Term& term : s.terms) {
    double* __restrict out = b.scratch[term.k];
    const double* __restrict in = column[term.j];
    const double r = term.r;
    if (term.per_particle) {
      const double* __restrict g = b.g;
      const double sub = term.r_sub;
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + (g[j] * r - sub) * in[j];
    } else if (term.array >= 0) {
      const double* __restrict a = b.matrices.data() + static_cast<std::size_t>(term.array) * BLOCK;
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + a[j] * in[j];
    } else {
      for (int j = 0; j < b.n; ++j) out[j] = out[j] + r * in[j];
    }
  }
  for (int k = 0; k < s.rows; ++k) std::copy_n(b.scratch[k], b.n, b.x[k]);
}

// A thin kick x' += kx·x, y' += ky·y with each particle's kx and ky, as the sums of the identity
// with R(2,1) = kx and R(4,3) = ky.
void thin_kick(Block& b, const double* __restrict kx, const double* __restrict ky, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double a = x0[j], c = x2[j];
    x0[j] = 0.0 + a;
    x1[j] = (0.0 + kx[j] * a) + x1[j];
    x2[j] = 0.0 + c;
    x3[j] = (0.0 + ky[j] * c) + x3[j];
    if (six) {
      x4[j] = 0.0 + x4[j];
      x5[j] = 0.0 + x5[j];
    }
  }
}

void chromatic_thin_quadrupole(Block& b, double k, const RunConstants& rc) {
  for (int j = 0; j < b.n; ++j) {
    b.kx[j] = k * b.qq[j];
    b.ky[j] = -b.kx[j];
  }
  thin_kick(b, b.kx, b.ky, rc);
}

// The slit's loss test on the entry ray; a particle that is no longer finite goes back to the
// engine, which stopped it at an earlier element.
void slit(Block& b, const Step& s, BlockTransport& r) {
  const double* a = b.x[s.u - 1];
  const double* ap = b.x[s.u];
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    const auto i = static_cast<std::size_t>(b.index[j]);
    if (!finite(b, j)) {
      b.alive[j] = false;
      r.done[i] = 0;
      continue;
    }
    const double x = a[j];
    const double xe = x + s.L * ap[j];
    const bool lost = xe < -s.lower_out || xe > s.upper_out || x > s.upper_in || x < -s.lower_in || std::isnan(x) ||
                      std::isnan(xe);
    if (!lost) continue;
    b.alive[j] = false;
    for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b.x[k][j];
    r.lost[i] = s.element;
  }
}

// The multipole's kick, particle by particle, and the tracking bounds of x, x', y, y' after it.
void multipole(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int dim = rc.six ? 6 : 4;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    const auto i = static_cast<std::size_t>(b.index[j]);
    if (!finite(b, j)) {
      b.alive[j] = false;
      r.done[i] = 0;
      continue;
    }
    if (s.kicks) {
      const double k = b.q[j] * s.k * b.q[j];
      const MultipoleKick kick = multipole_kick(s.order, s.skew, k, b.x[0][j], b.x[2][j], s.length, s.shift, dim);
      b.x[1][j] += kick.Fx;
      b.x[3][j] += kick.Fy;
    }
    bool lost = false;
    for (std::size_t k = 0; k < 4; ++k) {
      const double v = std::fabs(b.x[k][j]);
      if (v > s.bounds[k] || std::isnan(v)) lost = true;
    }
    if (!lost) continue;
    b.alive[j] = false;
    for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b.x[k][j];
    r.lost[i] = s.element;
  }
}

// One slice as the engine's common step applies it, every term of the run dimension n.
void apply_slice(double* X, const Matrix6& R, int n) {
  double x[6];
  std::copy_n(X, 6, x);
  for (int k = 1; k <= n; ++k) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += R(k, j) * x[j - 1];
    X[k - 1] = s;
  }
}

void load_ray(const Block& b, int j, double* X) {
  for (int k = 0; k < 6; ++k) X[k] = b.x[k][j];
}

void store_ray(Block& b, int j, const double* X) {
  for (int k = 0; k < 6; ++k) b.x[k][j] = X[k];
}

// The particle goes back to the engine: not finite (the engine stopped it before), or a face the
// engine refuses at this ray.
void hand_back(Block& b, int j, BlockTransport& r) {
  b.alive[j] = false;
  r.done[static_cast<std::size_t>(b.index[j])] = 0;
}

// The exact trajectory's pole faces and dipoles, particle by particle, as their handlers do it.
void exact_pole_face(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.code == 7 ? 1 : 3;
  const bool entrance = s.kind == StepKind::ExactEntranceFace;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    if (!finite(b, j)) {
      hand_back(b, j, r);
      continue;
    }
    double X[6];
    load_ray(b, j, X);
    double ell = 0.0, psi = s.psi;
    bool mask = false;
    double end[6] = {};
    if (entrance) {
      if (!pole_face_entrance(X[bp - 1], X[bp], X[4], s.sigma, s.psi, b.entrance[j], ell)) {
        hand_back(b, j, r);
        continue;
      }
      b.entrance[j].for_dipole = s.element + 1;
      psi += X[bp];
    } else {
      DipoleExit& e = b.exit[j];
      if (e.from_dipole == s.element - 1) {
        mask = true;
        end[bp - 1] = s.sigma * e.offset;
        end[bp] = s.sigma * e.slope;
        ell = e.face_path;
        end[4] = e.path - e.face_path;
        psi -= s.sigma * e.angle;
      }
      e.from_dipole = 0;
    }
    double kx = 0.0, ky = 0.0;
    if (!pole_face_kicks(s.code, psi, s.rho / b.qq[j], s.k1, s.k2, s.gap, kx, ky)) {
      hand_back(b, j, r);
      continue;
    }
    Matrix6 R = Matrix6::identity();
    pole_face_matrix(R, kx, ky, ell, entrance ? 1 : 0, b.g[j], n);
    apply_slice(X, R, n);
    if (mask)
      for (int k : {bp - 1, bp, 4})
        if (k < n) X[k] = end[k];
    store_ray(b, j, X);
  }
}

void exact_dipole(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  const int n = rc.six ? 6 : 4;
  const int bp = s.u;
  const double sg = s.sign;
  for (int j = 0; j < b.n; ++j) {
    if (!b.alive[j]) continue;
    if (!finite(b, j)) {
      hand_back(b, j, r);
      continue;
    }
    double X[6];
    load_ray(b, j, X);
    DipoleEntrance in;
    double fe = s.f;
    if (s.face_before && b.entrance[j].for_dipole == s.element) {
      in = b.entrance[j];
    } else {
      in.offset = sg * X[bp - 1];
      in.slope = sg * X[bp];
      in.path = X[4];
      in.cos_alpha = 1.0 / std::sqrt(in.slope * in.slope + 1.0);
      in.sin_alpha = in.slope * in.cos_alpha;
      in.sin_face = 0.0;
      in.cos_face = 1.0;
      fe = 1.0;
    }
    const double delta = (1.0 / fe + X[5]) - 1.0;
    const ExactDipoleResult e =
        exact_dipole_trajectory(in, sg, s.psi_exit, s.rho, s.theta, 1, delta, fe, b.factor[j], b.g[j]);
    if (!e.hit) {
      // The particle leaves the dipole without reaching its exit face: it is lost here.
      const auto i = static_cast<std::size_t>(b.index[j]);
      b.alive[j] = false;
      for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = X[k];
      r.lost[i] = s.element;
      continue;
    }
    b.exact_hit = true;
    const double dp = X[5];
    X[5] = (1.0 / fe + X[5]) - 1.0;
    const double end[6] = {0.0, 0.0, 0.0, 0.0, e.path, 0.0};
    double end_bp[2] = {e.exit_offset * sg, e.exit_slope * sg};
    if (s.face_after) b.exit[j] = DipoleExit{s.element, e.exit_offset, e.exit_slope, e.exit_angle, e.face_path, e.path};
    b.entrance[j].for_dipole = 0;
    const double theta = (e.phi * sg) / 1;
    const double rho = e.rho;
    const double L = theta * rho;
    Matrix6 R = Matrix6::identity();
    if (theta != 0.0) dipole_slice(R, bp, 4 - bp, s.field_index, rho, theta, L, b.g[j], rc.six);
    apply_slice(X, R, n);
    if (!s.face_after) {
      X[bp - 1] = end_bp[0];
      X[bp] = end_bp[1];
      if (n == 6) X[4] = end[4];
    }
    X[5] = dp;
    store_ray(b, j, X);
  }
}

void run_step(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  switch (s.kind) {
    case StepKind::Skip: return;
    case StepKind::Drift: drift(b, s.L, rc); return;
    case StepKind::Slit:
      slit(b, s, r);
      drift(b, s.L, rc);
      return;
    case StepKind::Quadrupole: quadrupole(b, s, rc); return;
    case StepKind::QuadrupoleFamily: quadrupole_family(b, s, rc); return;
    case StepKind::StraightQuadrupole: straight_quadrupole(b, s.L, rc); return;
    case StepKind::Linear: linear(b, s); return;
    case StepKind::ChromaticThinQuadrupole: chromatic_thin_quadrupole(b, s.k, rc); return;
    case StepKind::PoleFaceFamily: {
      const double* kx = b.pole_faces.data() + static_cast<std::size_t>(s.family) * 2 * BLOCK;
      thin_kick(b, kx, kx + BLOCK, rc);
      return;
    }
    case StepKind::Multipole: multipole(b, s, rc, r); return;
    case StepKind::ExactEntranceFace:
    case StepKind::ExactExitFace: exact_pole_face(b, s, rc, r); return;
    case StepKind::ExactDipole: exact_dipole(b, s, rc, r); return;
  }
}

// Carries the particles `members` (sorted by momentum deviation) through the plan.
void carry(Program& p, const std::vector<int>& members, const Plan& plan, const Sequence& seq, const RunConstants& rc,
           BlockTransport& r) {
  const CloudStore& cloud = p.CLOUD_STORE;
  const bool stripper2 = p.RUN_FLAGS.STRIPPER2_SEEN;
  auto b = std::make_unique<Block>();
  b->quadrupoles.assign(plan.quadrupoles.size() * QUADRUPOLE_FIELDS * BLOCK, 0.0);
  b->pole_faces.assign(plan.pole_faces.size() * 2 * BLOCK, 0.0);
  b->matrices.assign(static_cast<std::size_t>(plan.matrix_arrays) * BLOCK, 0.0);
  auto walk = [&](const std::vector<Step>& steps, int from, int to) {
    for (int e = from; e <= to; ++e) run_step(*b, steps[static_cast<std::size_t>(e)], rc, r);
  };
  double last_dp = 0.0, last_g = inverse_gamma_squared(p, 0.0);
  for (std::size_t first = 0; first < members.size(); first += BLOCK) {
    b->n = static_cast<int>(std::min<std::size_t>(BLOCK, members.size() - first));
    for (int j = 0; j < b->n; ++j) {
      const int i = members[first + static_cast<std::size_t>(j)];
      b->index[j] = i;
      b->alive[j] = true;
      const auto& X = cloud.at(1, i).x;
      for (int k = 0; k < 6; ++k) b->x[k][j] = X[static_cast<std::size_t>(k)];
      const double dp = X[5];
      if (!same_bits(dp, last_dp)) {
        last_dp = dp;
        last_g = inverse_gamma_squared(p, dp);
      }
      b->g[j] = last_g;
      b->q[j] = rc.chromatic && (dp != 0.0 || stripper2) ? std::sqrt(1.0 / (1.0 + dp)) : 1.0;
      b->qq[j] = b->q[j] * b->q[j];
      b->factor[j] = std::sqrt(1.0 / (1.0 + dp));
      b->entrance[j] = DipoleEntrance{};
      b->exit[j] = DipoleExit{};
      r.done[static_cast<std::size_t>(i)] = 1;
      r.lost[static_cast<std::size_t>(i)] = 0;
    }
    form_families(*b, plan);
    walk(plan.first, seq.first_from, seq.first_to);
    for (int turn = 0; turn < seq.repeats; ++turn) walk(plan.repeat, seq.repeat_from, seq.repeat_to);
    for (int j = 0; j < b->n; ++j) {
      if (!b->alive[j]) continue;
      const auto i = static_cast<std::size_t>(b->index[j]);
      if (!finite(*b, j)) {
        r.done[i] = 0;
        continue;
      }
      for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b->x[k][j];
    }
  }
  if (b->exact_hit) p.CALC_CONTROL.EXACT_BRANCH = true;
}

}  // namespace

bool transport_in_blocks(Program& p, int turns, BlockTransport& r) {
  if (!plain_run(p)) return false;
  const CalcControl& c = p.CALC_CONTROL;
  Sequence seq;
  if (!make_sequence(c, turns, seq)) return false;
  RunConstants rc;
  rc.six = c.CALC_DIMENSION != 4;
  rc.exact = c.CALC_ORDER >= 3;
  rc.chromatic = rc.exact && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE);
  Plan plan;
  if (!make_plan(p, seq, rc, plan)) return false;

  CloudStore& cloud = p.CLOUD_STORE;
  const auto count = static_cast<std::size_t>(cloud.count);
  r.done.assign(count + 1, 0);
  r.x.assign(count + 1, {});
  r.lost.assign(count + 1, 0);

  // The tracked particles by momentum deviation; those the engine must take stay out: not finite,
  // dp/p of −1 or below, and on the axis (the engine leaves an on-axis ray in place).
  std::vector<std::pair<std::uint64_t, int>> keys;
  keys.reserve(count);
  for (int i = 1; i <= cloud.count; ++i) {
    const CloudParticle& q = cloud.at(1, i);
    if (q.status != 0) continue;
    const auto& X = q.x;
    if (!std::all_of(X.begin(), X.end(), [](double x) { return std::isfinite(x); }) || !(X[5] > -1.0)) continue;
    const bool chromatic = rc.chromatic && (X[5] != 0.0 || p.RUN_FLAGS.STRIPPER2_SEEN);
    const bool on_axis = X[0] == 0.0 && X[1] == 0.0 && X[2] == 0.0 && X[3] == 0.0 && !chromatic && X[5] == 0.0;
    if (on_axis) continue;
    keys.emplace_back(std::bit_cast<std::uint64_t>(X[5]), i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<int> members;
  members.reserve(keys.size());
  for (const auto& key : keys) members.push_back(key.second);
  carry(p, members, plan, seq, rc, r);
  return true;
}

}  // namespace tarvo

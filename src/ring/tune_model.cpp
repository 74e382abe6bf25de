// The tune fit's families and its model of the ring. The model keeps the engine's transverse
// matrices of the stretches between the family quadrupoles and of the quadrupoles themselves at the
// model's base; a quadrupole of strength s then stands as its engine matrix times T(s0)⁻¹·T(s),
// T being the textbook matrix of the quadrupole, so that the model is the engine's ring at the
// base and follows the quadrupoles' changes exactly where the engine's quadrupole is the textbook
// one.
#include "ring/tune_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "model/preparation_pass.h"
#include "optics/fit_sets.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_cache.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/eigen_analysis.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;

// The tunes the fit works on are those the periodic solution lists: where the one-period matrix
// couples the planes, the phase of a plane is that of the eigen-mode living mostly in it (the
// traces of the diagonal blocks are not the tunes of a coupled ring); otherwise the plane's own.
// Also gives the plane's own phase (`own`, `has_own`), from which the whole periods are taken.
struct ListedPhase {
  bool stable = false;
  double mu = 0.0;  // rad, in [0, 2π)
  bool has_own = false;
  double own = 0.0;
};
std::array<ListedPhase, 2> listed_phases(const Matrix6& R) {
  std::array<ListedPhase, 2> phases;
  const bool coupled = one_turn_coupled(R);
  const EigenModes modes = coupled ? eigen_modes(R) : EigenModes{};
  for (int plane = 0; plane < 2; ++plane) {
    ListedPhase& f = phases[static_cast<std::size_t>(plane)];
    f.has_own = period_phase(R, 2 * plane + 1, f.own);
    f.stable = coupled ? modes.stable[static_cast<std::size_t>(plane)] : f.has_own;
    f.mu = coupled ? modes.mu[static_cast<std::size_t>(plane)] : f.own;
  }
  return phases;
}

// The tunes of the run the engine made last: its one-period matrix and the periods it counted,
// whole periods taken as the periodic solution takes them (for a coupled mode those that bring it
// nearest to its plane's own tune).
TuneEvaluation tunes_of_last_run(const Program& p, const Matrix6& R) {
  TuneEvaluation r;
  r.stable = true;
  const double P = std::max<int>(p.CALC_CONTROL.SUPERPERIODS, 1);
  const auto phases = listed_phases(R);
  for (int plane = 0; plane < 2; ++plane) {
    const ListedPhase& f = phases[static_cast<std::size_t>(plane)];
    if (!f.stable) {
      r.stable = false;
      continue;
    }
    const double counted = P * std::trunc(p.BEAM_STATE.TURNS_COUNTED[static_cast<std::size_t>(plane)] / P);
    const double fraction = P * f.mu / TWO_PI;
    r.Q[static_cast<std::size_t>(plane)] =
        f.has_own ? P * std::round((counted + P * f.own / TWO_PI - fraction) / P) + fraction : counted + fraction;
  }
  return r;
}

// A quadrupole's strength as the engine takes it for a momentum that scales the strengths.
struct Planes {
  std::array<double, 4> x{1, 0, 0, 1}, y{1, 0, 0, 1};  // row-major 2×2
};

// The textbook matrices of a quadrupole of strength s (1/mm) and length L (mm) in both planes:
// a thin lens x' += s·x, y' −= s·y; a thick one focuses in y for s > 0, in x for s < 0.
Planes quadrupole(double s, double L, bool scaled, double f) {
  Planes m;
  if (L == 0.0) {
    const double k = scaled ? s * f * f : s;
    m.x = {1, 0, k, 1};
    m.y = {1, 0, -k, 1};
    return m;
  }
  const double k = scaled ? s * f : s;
  if (k == 0.0) {
    m.x = m.y = {1, L, 0, 1};
    return m;
  }
  const double phi = k * L;
  const std::array<double, 4> focusing{std::cos(phi), std::sin(phi) / k, -k * std::sin(phi), std::cos(phi)};
  const std::array<double, 4> defocusing{std::cosh(phi), std::sinh(phi) / k, k * std::sinh(phi), std::cosh(phi)};
  m.x = s > 0.0 ? defocusing : focusing;
  m.y = s > 0.0 ? focusing : defocusing;
  return m;
}

// inverse(a)·b for 2×2 matrices of determinant 1.
std::array<double, 4> unit_left_divide(const std::array<double, 4>& a, const std::array<double, 4>& b) {
  const double i11 = a[3], i12 = -a[1], i21 = -a[2], i22 = a[0];
  return {i11 * b[0] + i12 * b[2], i11 * b[1] + i12 * b[3], i21 * b[0] + i22 * b[2], i21 * b[1] + i22 * b[3]};
}

// The line is one the model can stand for: ordinary, one pass, from its start element, without
// a frozen start and without block references (every element passed once, in table order).
bool modelled_line(const Program& p, int end) {
  const CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (c.COMPRESSION_STATE != 0 || c.PERIOD_COUNT > 1 || c.START_ELEMENT != 1 || end < 2) return false;
  if (p.ENGINE_RUN_STATE.start_state.valid || std::abs(t.type(1)) != 16) return false;
  for (int i = 1; i <= end; ++i)
    if (t.type(i) == 13 || t.type(i) == 14) return false;
  return true;
}

// A family quadrupole in the line.
struct PlacedLens {
  int element = 0, family = 0;
  double factor = 0.0;
};

// The switched-on members inside the line, in its order; false when one is not a quadrupole varied
// in its strength or an element belongs to both families.
bool lenses_in_line(const Program& p, const TuneFamilies& f, int end, std::vector<PlacedLens>& order) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int j = 0; j < 2; ++j)
    for (const FamilyMember& m : f.members[static_cast<std::size_t>(j)]) {
      if (m.element < 2 || m.element > end || t.type(m.element) <= 0) continue;
      if (t.type(m.element) != 3 || m.slot != 1) return false;
      order.push_back({m.element, j, m.factor});
    }
  std::sort(order.begin(), order.end(), [](const PlacedLens& a, const PlacedLens& b) { return a.element < b.element; });
  for (std::size_t k = 1; k < order.size(); ++k)
    if (order[k].element == order[k - 1].element) return false;
  return true;
}

using Record = std::array<double, 42>;  // a record of the matrix cache: R(i, j) at (i − 1) + 6·(j − 1)

// The transverse 4×4 blocks of the cumulative matrices multiply on their own only when no matrix
// maps z into the transverse plane and none maps the transverse plane into dp/p; and every value
// must be finite.
bool transverse_records(const std::vector<Record>& records, int end) {
  for (int i = 2; i <= end; ++i) {
    const Record& r = records[static_cast<std::size_t>(i - 1)];
    for (double v : r)
      if (!std::isfinite(v)) return false;
    for (int k = 1; k <= 4; ++k)
      if (r[static_cast<std::size_t>((k - 1) + 6 * 4)] != 0.0 || r[static_cast<std::size_t>(5 + 6 * (k - 1))] != 0.0)
        return false;
  }
  return true;
}

// The transverse block of the cumulative matrix after element i (identity before element 2).
Matrix6 cumulative_after(const std::vector<Record>& records, int i) {
  Matrix6 C = Matrix6::identity();
  if (i < 2) return C;
  const Record& r = records[static_cast<std::size_t>(i - 1)];
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) C(a, b) = r[static_cast<std::size_t>((a - 1) + 6 * (b - 1))];
  return C;
}

// A·B over the transverse block, row-major.
std::array<double, 16> product(const Matrix6& A, const Matrix6& B) {
  std::array<double, 16> m{};
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) {
      double s = 0.0;
      for (int k = 1; k <= 4; ++k) s += A(a, k) * B(k, b);
      m[static_cast<std::size_t>(4 * (a - 1) + (b - 1))] = s;
    }
  return m;
}

// The inverse of a transverse matrix: the symplectic one, −J·Aᵀ·J (the adjugates of its 2×2
// blocks, the off-diagonal blocks swapped), where it is exact; otherwise by elimination (`ok`
// false when A is singular).
Matrix6 transverse_inverse(const Matrix6& A, bool& ok) {
  Matrix6 S = Matrix6::identity();
  for (int a = 0; a < 4; a += 2)
    for (int b = 0; b < 4; b += 2) {
      S(b + 1, a + 1) = A(a + 2, b + 2);
      S(b + 1, a + 2) = -A(a + 1, b + 2);
      S(b + 2, a + 1) = -A(a + 2, b + 1);
      S(b + 2, a + 2) = A(a + 1, b + 1);
    }
  double off = 0.0;
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) {
      double s = 0.0;
      for (int k = 1; k <= 4; ++k) s += S(a, k) * A(k, b);
      off = std::max(off, std::fabs(s - (a == b ? 1.0 : 0.0)));
    }
  if (off < 1e-13) return S;
  Matrix6 E = A;
  ok = ok && invert_block(E, 4) != 0.0;
  return E;
}

// A row-major 4×4 matrix with no elements coupling x and y.
bool plane_blocks(const std::array<double, 16>& m) {
  return m[2] == 0.0 && m[3] == 0.0 && m[6] == 0.0 && m[7] == 0.0 && m[8] == 0.0 && m[9] == 0.0 && m[12] == 0.0 &&
         m[13] == 0.0;
}

}  // namespace

TuneFamilies::TuneFamilies(Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int j = 0; j < 2; ++j) {
    const FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(j + 1)];
    const int slot = row.variable_slot;
    int e = row.variable_element;
    if (slot < 1 || slot > 5 || e < 1 || e > MAX_ELEMENTS) continue;
    for (int guard = 0; e != 0 && guard <= MAX_ELEMENTS; e = next_coupled(p, e), ++guard) {
      const double scale = p.ELEMENT_RECORD2[e].scale;
      const FamilyMember m{e, slot, t.slot(e, slot), t.coupling(e) < 0 ? -scale : scale};
      members[static_cast<std::size_t>(j)].push_back(m);
      original.push_back(m.base);
    }
  }
}

void TuneFamilies::set(Program& p, const TunePair& t) const {
  ElementTable& table = p.ELEMENT_TABLE;
  bool rerun = false;
  for (std::size_t j = 0; j < 2; ++j)
    for (const FamilyMember& m : members[j]) {
      table.slot(m.element, m.slot) = m.base + m.factor * t[j];
      rerun = rerun || (table.type(m.element) == 16 && table.subtype(m.element) == 9);
    }
  mark_for_recalculation(p.CALC_CONTROL);
  if (rerun) VARUS(p);
}

void TuneFamilies::restore(Program& p) const {
  ElementTable& table = p.ELEMENT_TABLE;
  std::size_t k = 0;
  for (const auto& family : members)
    for (const FamilyMember& m : family) table.slot(m.element, m.slot) = original[k++];
  mark_for_recalculation(p.CALC_CONTROL);
}

void TuneFamilies::scale_bases(Program& p, double scale) {
  for (auto& family : members)
    for (FamilyMember& m : family) m.base *= scale;
  set(p, {0.0, 0.0});
}

double TuneFamilies::value(int j, const TunePair& t) const {
  const FamilyMember& m = members[static_cast<std::size_t>(j)].front();
  return m.base + m.factor * t[static_cast<std::size_t>(j)];
}

TuneEvaluation engine_tunes(Program& p) {
  int status = 0;
  if (MATRIX_TRACK(p, 0, status) != ENGINE_DONE) return {};
  return tunes_of_last_run(p, p.TRANSFER_MATRICES.CUMULATIVE_MATRIX);
}

bool TuneModel::build(Program& p, const TuneFamilies& f, const TunePair& t, TuneEvaluation& at_base) {
  const CalcControl& c = p.CALC_CONTROL;
  const ElementTable& table = p.ELEMENT_TABLE;
  const int end = std::min(c.END_ELEMENT, table.count);
  if (!modelled_line(p, end)) return false;
  std::vector<PlacedLens> order;
  if (!lenses_in_line(p, f, end, order)) return false;
  f.set(p, t);
  if (MATROSE(p) != 0) return false;
  const auto& records = p.MATRIX_CACHE.records;
  if (!transverse_records(records, end)) return false;
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  scaled_ = e.chromatic_scaling;
  chromatic_ = e.chromatic_factor;
  periods_ = std::max<int>(c.SUPERPERIODS, 1);
  base_t_ = t;
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  at_base = tunes_of_last_run(p, R);

  segments_.clear();
  lenses_.clear();
  groups_.clear();
  bool ok = true;
  Matrix6 after_previous_inverse = Matrix6::identity();  // inverse of the cumulative matrix after the last lens
  for (const PlacedLens& placed : order) {
    const int element = placed.element, family = placed.family;
    const double factor = placed.factor;
    const Matrix6 before = cumulative_after(records, element - 1), after = cumulative_after(records, element);
    segments_.push_back(product(before, after_previous_inverse));
    Lens lens;
    lens.family = family;
    lens.engine = product(after, transverse_inverse(before, ok));
    const double length = table.param(element, 4), strength = table.param(element, 5);
    auto same = [&](const Group& g) {
      return g.family == family && g.length == length && g.base == strength && g.factor == factor;
    };
    const auto found = std::find_if(groups_.begin(), groups_.end(), same);
    lens.group = static_cast<int>(found - groups_.begin());
    if (found == groups_.end()) groups_.push_back({family, length, strength, factor});
    lenses_.push_back(lens);
    after_previous_inverse = transverse_inverse(after, ok);
  }
  Matrix6 end_matrix = Matrix6::identity();
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) end_matrix(a, b) = R(a, b);
  segments_.push_back(product(end_matrix, after_previous_inverse));
  // Without a matrix that couples the planes each plane's 2×2 blocks multiply on their own.
  uncoupled_ = std::all_of(segments_.begin(), segments_.end(), plane_blocks) &&
               std::all_of(lenses_.begin(), lenses_.end(), [](const Lens& l) { return plane_blocks(l.engine); });
  return ok;
}

TuneEvaluation TuneModel::evaluate(const TunePair& t, const TunePair& reference) const {
  // The change of every group: T(s0)⁻¹·T(s) per plane.
  std::vector<Planes> change(groups_.size());
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    const Group& G = groups_[g];
    const double s = G.base + G.factor * (t[static_cast<std::size_t>(G.family)] - base_t_[static_cast<std::size_t>(G.family)]);
    const Planes from = quadrupole(G.base, G.length, scaled_, chromatic_), to = quadrupole(s, G.length, scaled_, chromatic_);
    change[g].x = unit_left_divide(from.x, to.x);
    change[g].y = unit_left_divide(from.y, to.y);
  }
  Matrix6 R = Matrix6::identity();
  if (uncoupled_) {
    using Block = std::array<double, 4>;
    auto block = [](const Matrix4& m, int o) {
      return Block{m[static_cast<std::size_t>(5 * o)], m[static_cast<std::size_t>(5 * o + 1)],
                   m[static_cast<std::size_t>(5 * o + 4)], m[static_cast<std::size_t>(5 * o + 5)]};
    };
    auto times = [](const Block& a, const Block& b) {
      return Block{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
    };
    for (int o : {0, 2}) {
      Block M = block(segments_.front(), o);
      for (std::size_t k = 0; k < lenses_.size(); ++k) {
        const Planes& d = change[static_cast<std::size_t>(lenses_[k].group)];
        M = times(block(segments_[k + 1], o), times(times(block(lenses_[k].engine, o), o == 0 ? d.x : d.y), M));
      }
      R(o + 1, o + 1) = M[0], R(o + 1, o + 2) = M[1], R(o + 2, o + 1) = M[2], R(o + 2, o + 2) = M[3];
    }
    return tunes_of(R, reference);
  }
  auto multiply = [](const Matrix4& A, const Matrix4& B) {
    Matrix4 m{};
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        m[static_cast<std::size_t>(4 * a + b)] = A[static_cast<std::size_t>(4 * a)] * B[static_cast<std::size_t>(b)] +
                                                  A[static_cast<std::size_t>(4 * a + 1)] * B[static_cast<std::size_t>(4 + b)] +
                                                  A[static_cast<std::size_t>(4 * a + 2)] * B[static_cast<std::size_t>(8 + b)] +
                                                  A[static_cast<std::size_t>(4 * a + 3)] * B[static_cast<std::size_t>(12 + b)];
    return m;
  };
  Matrix4 M = segments_.front();
  for (std::size_t k = 0; k < lenses_.size(); ++k) {
    const Planes& d = change[static_cast<std::size_t>(lenses_[k].group)];
    Matrix4 D{};
    D[0] = d.x[0], D[1] = d.x[1], D[4] = d.x[2], D[5] = d.x[3];
    D[10] = d.y[0], D[11] = d.y[1], D[14] = d.y[2], D[15] = d.y[3];
    M = multiply(segments_[k + 1], multiply(multiply(lenses_[k].engine, D), M));
  }
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b) R(a, b) = M[static_cast<std::size_t>(4 * (a - 1) + (b - 1))];
  return tunes_of(R, reference);
}

TuneEvaluation TuneModel::tunes_of(const Matrix6& R, const TunePair& reference) const {
  TuneEvaluation r;
  r.stable = true;
  const auto phases = listed_phases(R);
  for (int plane = 0; plane < 2; ++plane) {
    const ListedPhase& phase = phases[static_cast<std::size_t>(plane)];
    if (!phase.stable) {
      r.stable = false;
      continue;
    }
    const double f = periods_ * phase.mu / TWO_PI;
    const double n = std::round((reference[static_cast<std::size_t>(plane)] - f) / periods_);
    r.Q[static_cast<std::size_t>(plane)] = periods_ * n + f;
  }
  return r;
}

}  // namespace tarvo

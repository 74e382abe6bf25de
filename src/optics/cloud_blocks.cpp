// The block transport of a particle cloud: a plan of one step per element for each momentum
// deviation (the element's map with its constants taken once), then blocks of particles as
// coordinate arrays through the plan.
//
// Why the numbers are the engine's: in a tracking run every element is one slice; the engine forms
// each coordinate as s = 0 + Σ R(k, j)·x(j) over all j and then puts in the exact end ray. The steps
// below form the same sums in the same order, leaving out the terms whose coefficient is exactly
// 0 (for finite coordinates such a term adds ±0 to a sum that starts at +0, which changes nothing),
// and compute the exact end rays through the very functions the handlers use. A coordinate that is
// not finite stays not finite through every step (each step keeps a non-zero multiple of its own
// coordinate), so the particles that the engine stops for that are found at the next slit or at the
// end and handed back to the engine.
#include "optics/cloud_blocks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/apertures.h"
#include "model/constants.h"
#include "optics/element_loop.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int BLOCK = 256;
// A momentum deviation shared by fewer particles is left to the engine: its plan would cost more
// than it saves.
constexpr std::size_t SMALLEST_GROUP = 4;

enum class StepKind : std::uint8_t { Skip, Drift, Slit, Quadrupole, StraightQuadrupole, Linear };

// One term R(k, j)·x(j) of a linear step.
struct Term {
  int k, j;
  double r;
};

struct Step {
  StepKind kind = StepKind::Skip;
  double L = 0.0;                    // drift or slit length, quadrupole length L0 (mm)
  int element = 0;                   // the element (a slit names itself as the loss)
  int u = 1, v = 3;                  // first coordinate of the focusing and the defocusing plane (1 or 3)
  double upper_in = 0.0, lower_in = 0.0, upper_out = 0.0, lower_out = 0.0;  // slit jaws (mm)
  double limit = 0.0;                // quadrupole: bound of the path lengthening
  QuadrupoleEndRay map;              // quadrupole of non-zero strength
  std::array<double, 6> offset{};    // linear step: the offset each sum starts from
  std::vector<Term> terms;           // linear step: its terms, row by row, j ascending
};

// The run's constants that every step of one momentum deviation shares.
struct RunConstants {
  bool six = true;       // the run carries z and dp/p (dimension 6)
  bool exact = false;    // exact end rays and path excess (order 3 or more)
  bool chromatic = false;
  double factor = 1.0;   // chromatic factor sqrt(1/(1 + dp/p))
  double g = 0.0;        // 1/γ²
};

// The element sequence of a run: the first period from the start element, then `repeats` periods
// from element 2; each period runs up to and including its end element.
struct Sequence {
  int first_from = 0, first_to = -1;
  int repeat_from = 2, repeat_to = 1;
  int repeats = 0;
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

// The terms of a linear step R·x + D. A row whose sum starts from +0 leaves out the terms with a
// coefficient of exactly 0; a row starting from −0 keeps them all, as ±0 terms decide its sign.
void linear_terms(Step& s, const Matrix6& R, int n, const std::array<double, 6>& D) {
  s.kind = StepKind::Linear;
  s.offset = D;
  for (int k = 1; k <= n; ++k) {
    const bool all = std::signbit(D[static_cast<std::size_t>(k - 1)]);
    for (int j = 1; j <= n; ++j)
      if (all || R(k, j) != 0.0) s.terms.push_back({k - 1, j - 1, R(k, j)});
  }
}

// The step of element i, as the loop head and the element's handler make it. Returns false for an
// element that the block transport does not carry.
bool make_step(Program& p, int i, const RunConstants& rc, Step& s) {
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
      linear_terms(s, R, n, zero);
      return true;
    case 2:
      s.kind = StepKind::Drift;
      s.L = t.param(i, 4);
      return true;
    case 16: {
      std::array<double, 6> D{};
      control_offsets(p, i, D);
      linear_terms(s, R, n, D);
      return true;
    }
    case 17:
    case 18:
      s.kind = StepKind::Slit;
      s.L = t.param(i, 4);
      ELAPER(p, i, 15 - code, s.upper_in, s.lower_in, s.upper_out, s.lower_out);
      return true;
    case 3:
    case 4: {
      if (t.param(i, 4) == 0.0) {
        double kx = t.param(i, 5);
        if (rc.chromatic) kx *= rc.factor * rc.factor;
        R(2, 1) = kx;
        R(4, 3) = -kx;
        linear_terms(s, R, n, zero);
        return true;
      }
      if (std::abs(type) == 3 && p.ELEMENT_RECORD2[i].component_first > 0) return false;  // cut into pieces
      double k = t.param(i, 5);
      if (rc.chromatic) k *= rc.factor;
      s.L = t.param(i, 4);
      if (rc.exact) {
        s.kind = k == 0.0 ? StepKind::StraightQuadrupole : StepKind::Quadrupole;
        if (k != 0.0) s.map = QuadrupoleEndRay(k, s.L);
        s.limit = p.earlier_build() ? HUGE_VAL : t.param(i, 6);  // the earlier build: no bound
        return true;
      }
      thick_quadrupole_slice(R, s.u, s.v, k, s.L);
      if (rc.six) R(5, 6) = rc.g * s.L;
      linear_terms(s, R, n, zero);
      return true;
    }
    default:
      return false;
  }
}

// A block of particles as coordinate arrays.
struct Block {
  int n = 0;
  alignas(64) double x[6][BLOCK];
  double scratch[6][BLOCK];
  int index[BLOCK];
  bool alive[BLOCK];
};

bool finite(const Block& b, int j) {
  for (int k = 0; k < 6; ++k)
    if (!std::isfinite(b.x[k][j])) return false;
  return true;
}

void drift(Block& b, double l, const RunConstants& rc) {
  double* __restrict x0 = b.x[0];
  double* __restrict x1 = b.x[1];
  double* __restrict x2 = b.x[2];
  double* __restrict x3 = b.x[3];
  double* __restrict x4 = b.x[4];
  double* __restrict x5 = b.x[5];
  const double g = rc.g;
  const bool exact = rc.exact, six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double X[6] = {x0[j], x1[j], x2[j], x3[j], x4[j], x5[j]};
    const DriftEndRay end = drift_end_ray(X, 1, l, g, exact);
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
  const QuadrupoleEndRay map = s.map;
  const double limit = s.limit, g = rc.g, L0 = s.L;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    double dL = 0.0;
    map.apply(u[j], up[j], v[j], vp[j], limit, u[j], up[j], v[j], vp[j], dL);
    if (six) {
      z[j] = quadrupole_end_z(z[j], dp[j], g, L0, dL);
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
  const double g = rc.g;
  const bool six = rc.six;
  for (int j = 0; j < b.n; ++j) {
    const double dL = straight_lengthening(L0, x1[j], x3[j]);
    x0[j] = x0[j] + L0 * x1[j];
    x2[j] = x2[j] + L0 * x3[j];
    x1[j] = 0.0 + x1[j];
    x3[j] = 0.0 + x3[j];
    if (six) {
      x4[j] = quadrupole_end_z(x4[j], x5[j], g, L0, dL);
      x5[j] = 0.0 + x5[j];
    }
  }
}

void linear(Block& b, const Step& s, const RunConstants& rc) {
  const int n = rc.six ? 6 : 4;
  for (int k = 0; k < n; ++k) std::fill_n(b.scratch[k], b.n, s.offset[static_cast<std::size_t>(k)]);
  for (const Term& term : s.terms) {
    double* __restrict out = b.scratch[term.k];
    const double* __restrict in = b.x[term.j];
    const double r = term.r;
    for (int j = 0; j < b.n; ++j) out[j] = out[j] + r * in[j];
  }
  for (int k = 0; k < n; ++k) std::copy_n(b.scratch[k], b.n, b.x[k]);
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

void run_step(Block& b, const Step& s, const RunConstants& rc, BlockTransport& r) {
  switch (s.kind) {
    case StepKind::Skip: return;
    case StepKind::Drift: drift(b, s.L, rc); return;
    case StepKind::Slit:
      slit(b, s, r);
      drift(b, s.L, rc);
      return;
    case StepKind::Quadrupole: quadrupole(b, s, rc); return;
    case StepKind::StraightQuadrupole: straight_quadrupole(b, s.L, rc); return;
    case StepKind::Linear: linear(b, s, rc); return;
  }
}

// Carries the particles `members` (all of one momentum deviation) through the plan.
void carry(Program& p, const std::vector<int>& members, const std::vector<Step>& plan, const Sequence& seq,
           const RunConstants& rc, BlockTransport& r) {
  const CloudStore& cloud = p.CLOUD_STORE;
  Block b;
  auto walk = [&](int from, int to) {
    for (int e = from; e <= to; ++e) run_step(b, plan[static_cast<std::size_t>(e)], rc, r);
  };
  for (std::size_t first = 0; first < members.size(); first += BLOCK) {
    b.n = static_cast<int>(std::min<std::size_t>(BLOCK, members.size() - first));
    for (int j = 0; j < b.n; ++j) {
      const int i = members[first + static_cast<std::size_t>(j)];
      b.index[j] = i;
      b.alive[j] = true;
      const auto& X = cloud.at(1, i).x;
      for (int k = 0; k < 6; ++k) b.x[k][j] = X[static_cast<std::size_t>(k)];
      r.done[static_cast<std::size_t>(i)] = 1;
      r.lost[static_cast<std::size_t>(i)] = 0;
    }
    walk(seq.first_from, seq.first_to);
    for (int turn = 0; turn < seq.repeats; ++turn) walk(seq.repeat_from, seq.repeat_to);
    for (int j = 0; j < b.n; ++j) {
      if (!b.alive[j]) continue;
      const auto i = static_cast<std::size_t>(b.index[j]);
      if (!finite(b, j)) {
        r.done[i] = 0;
        continue;
      }
      for (int k = 0; k < 6; ++k) r.x[i][static_cast<std::size_t>(k)] = b.x[k][j];
    }
  }
}

}  // namespace

bool transport_in_blocks(Program& p, int turns, BlockTransport& r) {
  if (!plain_run(p)) return false;
  const CalcControl& c = p.CALC_CONTROL;
  Sequence seq;
  if (!make_sequence(c, turns, seq)) return false;
  CloudStore& cloud = p.CLOUD_STORE;
  const auto count = static_cast<std::size_t>(cloud.count);
  r.done.assign(count + 1, 0);
  r.x.assign(count + 1, {});
  r.lost.assign(count + 1, 0);

  // The tracked particles by momentum deviation; those the engine must take stay out.
  std::vector<std::pair<std::uint64_t, int>> keys;
  keys.reserve(count);
  for (int i = 1; i <= cloud.count; ++i) {
    const CloudParticle& q = cloud.at(1, i);
    if (q.status != 0) continue;
    if (!std::all_of(q.x.begin(), q.x.end(), [](double x) { return std::isfinite(x); }) || !(q.x[5] > -1.0)) continue;
    keys.emplace_back(std::bit_cast<std::uint64_t>(q.x[5]), i);
  }
  std::sort(keys.begin(), keys.end());

  RunConstants rc;
  rc.six = c.CALC_DIMENSION != 4;
  rc.exact = c.CALC_ORDER >= 3;
  const int last = std::max(seq.first_to, seq.repeats > 0 ? seq.repeat_to : 0);
  std::vector<Step> plan(static_cast<std::size_t>(last) + 1);
  std::vector<int> members;
  for (std::size_t g = 0; g < keys.size();) {
    std::size_t h = g;
    while (h < keys.size() && keys[h].first == keys[g].first) ++h;
    const double dp = cloud.at(1, keys[g].second).x[5];
    rc.chromatic = rc.exact && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE) && (dp != 0.0 || p.RUN_FLAGS.STRIPPER2_SEEN);
    rc.factor = std::sqrt(1.0 / (1.0 + dp));
    rc.g = inverse_gamma_squared(p, dp);
    members.clear();
    for (std::size_t m = g; m < h; ++m) {
      const auto& X = cloud.at(1, keys[m].second).x;
      const bool on_axis = X[0] == 0.0 && X[1] == 0.0 && X[2] == 0.0 && X[3] == 0.0 && !rc.chromatic && X[5] == 0.0;
      if (!on_axis) members.push_back(keys[m].second);  // the engine leaves an on-axis ray in place
    }
    g = h;
    if (members.size() < SMALLEST_GROUP) continue;
    for (int e = std::min(seq.first_from, seq.repeat_from); e <= last; ++e) {
      if (make_step(p, e, rc, plan[static_cast<std::size_t>(e)])) continue;
      std::fill(r.done.begin(), r.done.end(), 0);
      return false;
    }
    carry(p, members, plan, seq, rc, r);
  }
  return true;
}

}  // namespace tarvo

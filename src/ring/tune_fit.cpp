// TUNE, QMAT and QSCAN. The tune fit steps the two quadrupole families by Newton steps on the full
// tunes (the whole periods counted, the fraction from the one-period matrix): every step lands on a
// stable ring, and a fit that cannot reach the request gives the strengths back. Between a stable
// start and a stable request on the far side of an integer or half-integer line the ring may be
// unstable in a band (the stop band), which no damped step crosses; there the fit steps across the
// band to the first stable strengths beyond it. Where a model of the ring can stand for the line,
// the steps are taken in the model and the engine checks them; elsewhere the engine evaluates every
// step.
#include "ring/tune_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "model/constants.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "model/preparation_pass.h"
#include "ring/fit_iteration.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "program/program.h"
#include "model/undo_journal.h"
#include "ring/ring_services.h"
#include "ring/tune_model.h"

namespace tarvo {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TOLERANCE = 1e-9;       // tune: the fit has reached the request
constexpr double CLOSE_ENOUGH = 1e-7;    // tune: what a fit that ran out of steps still counts as reached
constexpr int CYCLES = 10;               // closed orbit, model and check
constexpr int NEWTON_STEPS = 40;
constexpr int HALVINGS = 16;
constexpr double STRENGTH_STEP = 0.5;    // largest relative change of a family's strength in one step
constexpr double TUNE_STEP = 0.2;        // largest predicted change of a tune in one step, per period
constexpr double SHRINK = 0.8;           // strengths of an unstable start are scaled by powers of it
constexpr int SHRINKS = 25;
constexpr int WIDENINGS = 40;            // a step across a stop band doubles at most this often
constexpr int NARROWINGS = 40;           // and is then halved back towards the line at most this often

bool is_tune_row(const Program& p, int row, int code) {
  const FitRow& r = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(row)];
  return r.CODE_I == -code && r.CODE_J == code;
}

double miss(const TuneEvaluation& e, const TunePair& target) {
  return std::max(std::fabs(e.Q[0] - target[0]), std::fabs(e.Q[1] - target[1]));
}

double squares(const TuneEvaluation& e, const TunePair& target) {
  const double a = e.Q[0] - target[0], b = e.Q[1] - target[1];
  return a * a + b * b;
}

struct Solution {
  TunePair t{};
  TuneEvaluation at;
};

// The first resonance line of the tune Q between Q and the target, going towards the target: the
// multiples of half the number of superperiods, where the phase advance of one period passes 0 or
// π. NaN when there is none.
double line_between(double Q, double target, double periods) {
  const double half = periods / 2.0;
  const double line = target > Q ? (std::floor(Q / half) + 1.0) * half : (std::ceil(Q / half) - 1.0) * half;
  return (target > Q ? line < target : line > target) ? line : std::nan("");
}

// The largest factor λ for which the step λ·step changes no family's strength by more than
// STRENGTH_STEP of its size (a family of strength 0 sets no limit).
double strength_limit(const TuneFamilies& f, const Solution& now, const TunePair& step) {
  double lambda = std::numeric_limits<double>::infinity();
  for (int j = 0; j < 2; ++j) {
    const double change = std::fabs(f.factor(j) * step[static_cast<std::size_t>(j)]);
    const double size = std::fabs(f.value(j, now.t));
    if (size > 0.0 && change > 0.0) lambda = std::min(lambda, STRENGTH_STEP * size / change);
  }
  return lambda;
}

// A step across the stop band of plane i at the resonance line `line`: along the direction that
// moves tune i alone to first order (J⁻¹ of that tune's remaining distance), doubled until the ring
// is stable again with tune i beyond the line, then halved back towards the line while it stays
// stable there and does not yet come nearer the target than `now`. False when no such step exists
// within the strength limit.
template <class Evaluate>
bool across_stop_band(Evaluate&& evaluate, const TuneFamilies& f, const double (&J)[2][2], int i, double line,
                      const TunePair& target, Solution& now) {
  const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
  const std::size_t a = static_cast<std::size_t>(i), o = 1 - a;
  const double r = target[a] - now.at.Q[a];
  // J⁻¹·(r·e_i): the column i of the inverse, times r.
  TunePair step{};
  step[a] = (a == 0 ? J[1][1] : J[0][0]) * r / det;
  step[o] = -(a == 0 ? J[1][0] : J[0][1]) * r / det;
  if (!std::isfinite(step[0]) || !std::isfinite(step[1])) return false;
  const double limit = strength_limit(f, now, step);
  TunePair expected = now.at.Q;
  expected[a] = line;
  const double side = r > 0.0 ? 1.0 : -1.0;
  auto at = [&](double lambda) { return evaluate(TunePair{now.t[0] + lambda * step[0], now.t[1] + lambda * step[1]}, expected); };
  auto beyond = [&](const TuneEvaluation& e) { return e.stable && (e.Q[a] - line) * side > 0.0; };
  double inside = 0.0, lambda = 1.0;  // a factor short of the far side, and one on it
  TuneEvaluation e = at(lambda);
  for (int n = 0; n < WIDENINGS && !beyond(e); ++n) {
    inside = lambda;
    lambda *= 2.0;
    if (lambda > limit) return false;
    e = at(lambda);
  }
  if (!beyond(e)) return false;
  const double before = squares(now.at, target);
  for (int n = 0; n < NARROWINGS && !(squares(e, target) < before); ++n) {
    const double middle = 0.5 * (inside + lambda);
    const TuneEvaluation m = at(middle);
    if (beyond(m)) {
      lambda = middle;
      e = m;
    } else {
      inside = middle;
    }
  }
  if (!(squares(e, target) < before)) return false;
  now = {TunePair{now.t[0] + lambda * step[0], now.t[1] + lambda * step[1]}, e};
  return true;
}

// Newton steps on the two family steps t towards the target tunes, with the derivatives from
// differences. Each step is limited in the strengths and in the predicted tunes, and halved until
// the ring stays stable and comes nearer the target; `evaluate(t, expected)` gives the tunes at t,
// their whole periods nearest to `expected`. Stops at the target, or where no step helps.
template <class Evaluate>
Solution newton(Evaluate&& evaluate, const TuneFamilies& f, Solution now, const TunePair& target, double periods) {
  for (int iteration = 0; iteration < NEWTON_STEPS && miss(now.at, target) >= TOLERANCE; ++iteration) {
    double J[2][2] = {};
    for (int j = 0; j < 2; ++j) {
      const double size = std::max(std::fabs(f.value(j, now.t)), 1e-9);
      double h = 1e-7 * size / std::fabs(f.factor(j));
      if (!std::isfinite(h) || h == 0.0) return now;
      TunePair t = now.t;
      t[static_cast<std::size_t>(j)] += h;
      TuneEvaluation e = evaluate(t, now.at.Q);
      if (!e.stable) {
        h = -h;
        t[static_cast<std::size_t>(j)] = now.t[static_cast<std::size_t>(j)] + h;
        e = evaluate(t, now.at.Q);
        if (!e.stable) return now;
      }
      for (int i = 0; i < 2; ++i) J[i][j] = (e.Q[static_cast<std::size_t>(i)] - now.at.Q[static_cast<std::size_t>(i)]) / h;
    }
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    if (!std::isfinite(det) || det == 0.0) return now;
    const double r0 = target[0] - now.at.Q[0], r1 = target[1] - now.at.Q[1];
    const TunePair step{(J[1][1] * r0 - J[0][1] * r1) / det, (J[0][0] * r1 - J[1][0] * r0) / det};
    double lambda = std::min(1.0, strength_limit(f, now, step));
    for (double r : {r0, r1})
      if (std::fabs(r) > TUNE_STEP * periods) lambda = std::min(lambda, TUNE_STEP * periods / std::fabs(r));
    const double before = squares(now.at, target);
    bool moved = false;
    for (int h = 0; h < HALVINGS && !moved; ++h, lambda /= 2.0) {
      const TunePair t{now.t[0] + lambda * step[0], now.t[1] + lambda * step[1]};
      const TunePair expected{now.at.Q[0] + lambda * r0, now.at.Q[1] + lambda * r1};
      const TuneEvaluation e = evaluate(t, expected);
      if (!e.stable || !(squares(e, target) < before)) {
        // Where the longest step fails and a resonance line lies between a tune and its target,
        // a stop band may block the way: the step goes across it first.
        if (h == 0)
          for (int i = 0; i < 2 && !moved; ++i) {
            const double line = line_between(now.at.Q[static_cast<std::size_t>(i)], target[static_cast<std::size_t>(i)], periods);
            if (std::isfinite(line)) moved = across_stop_band(evaluate, f, J, i, line, target, now);
          }
        continue;
      }
      now = {t, e};
      moved = true;
    }
    if (!moved) return now;
  }
  return now;
}

// An unstable start: every family strength is scaled down until both planes are stable. False
// (strengths as they were) when no scale makes the ring stable.
bool stabilise(Program& p, TuneFamilies& f, TuneEvaluation& now) {
  for (int k = 0; k < SHRINKS; ++k) {
    f.scale_bases(p, SHRINK);
    now = engine_tunes(p);
    if (now.stable) return true;
  }
  return false;
}

// The engine checks the model's proposal: where they differ, the step from `now` is halved back
// until the engine finds the ring stable and nearer the target. False (and `now` as it was) when no
// step helps.
bool checked_step(Program& p, const TuneFamilies& f, const TunePair& proposal, const TunePair& target, Solution& now) {
  const double before = squares(now.at, target);
  for (int h = 0; h < HALVINGS; ++h) {
    const double lambda = std::ldexp(1.0, -h);
    const TunePair trial{now.t[0] + lambda * (proposal[0] - now.t[0]), now.t[1] + lambda * (proposal[1] - now.t[1])};
    f.set(p, trial);
    const TuneEvaluation e = engine_tunes(p);
    if (!e.stable || !(squares(e, target) < before)) continue;
    now = {trial, e};
    return true;
  }
  return false;
}

// The fit proper: true when the tunes reached the target; `solves` counts the cycles that
// stepped the strengths. The strengths are left at the last step.
bool fit(Program& p, TuneFamilies& f, const TunePair& target, int& solves) {
  const CalcControl& c = p.CALC_CONTROL;
  const bool nonlinear = c.HIGH_MULTIPOLE || c.SPACE_CHARGE;
  const double periods = std::max<int>(c.SUPERPERIODS, 1);
  TunePair t{};
  for (int cycle = 0; cycle < CYCLES; ++cycle) {
    if (cycle == 0 || nonlinear) {
      int orbit = 0;
      f.set(p, t);
      CLORB(p, orbit);
      if (orbit > 0) return false;
    }
    TuneModel model;
    Solution now{t, {}};
    const bool modelled = model.build(p, f, t, now.at);
    if (!modelled) {
      f.set(p, t);
      now.at = engine_tunes(p);
    }
    if (!now.at.stable) {
      if (cycle > 0 || !stabilise(p, f, now.at)) return false;
      t = {};
      continue;
    }
    if (miss(now.at, target) < TOLERANCE) return true;
    ++solves;
    if (!modelled) {
      auto engine = [&](const TunePair& at, const TunePair&) {
        f.set(p, at);
        return engine_tunes(p);
      };
      const double before = squares(now.at, target);
      now = newton(engine, f, now, target, periods);
      t = now.t;
      f.set(p, t);
      if (!nonlinear && miss(now.at, target) < TOLERANCE) return true;
      if (!(squares(now.at, target) < before)) break;
      continue;
    }
    auto in_model = [&](const TunePair& at, const TunePair& expected) { return model.evaluate(at, expected); };
    const Solution proposal = newton(in_model, f, {t, model.evaluate(t, now.at.Q)}, target, periods);
    if (!checked_step(p, f, proposal.t, target, now)) break;
    t = now.t;
    if (!nonlinear && miss(now.at, target) < TOLERANCE) return true;
  }
  f.set(p, t);
  return miss(engine_tunes(p), target) < CLOSE_ENOUGH;
}

}  // namespace

int TUNE(Program& p, double qh, double qv, int& status) {
  RingState& ring = p.RING_STATE;
  CalcControl& c = p.CALC_CONTROL;
  if (qh != 0.0) ring.QHT = std::fabs(qh);
  if (qv != 0.0) ring.QVT = std::fabs(qv);
  if (ring.QHT == 0.0 && ring.QVT == 0.0) {
    std::array<double, 20> w{};
    int count = 0, fx = 0, fy = 0;
    COSM(p, " ", w, count, fx, fy, static_cast<int>(w.size()));
    if (fx == 1) ring.QHT = w[4];
    if (fy == 1) ring.QVT = w[10];
  }
  const double P = std::max<int>(c.SUPERPERIODS, 1);
  const double passes = std::max<int>(c.PERIOD_COUNT, 1);
  const double TH = 2.0 * std::cos(2.0 * PI * ring.QHT * passes / P);
  const double TV = 2.0 * std::cos(2.0 * PI * ring.QVT * passes / P);
  FitConstraints& fc = p.FIT_CONSTRAINTS;
  if (is_tune_row(p, 1, 12) && is_tune_row(p, 2, 34)) {
    fc.TARGET[1] = TH;
    fc.TARGET[2] = TV;
  } else {
    FSTD(p, 7, TH, TV);
  }
  if (qh > 0.0) {
    int found = 0;
    p.FIT_STATE.vstd.current = 0;
    VSTD(p, 1000, 2, 3, 0, 0, found);
    p.FIT_STATE.vstd.current = 0;
  }
  VARUS(p);
  {
    UndoSuspension values_only(p);
    FITN_RECORD(p);
  }
  FITN_RECORD_ON(p, 0);
  const int variables = c.FIT_ROW_COUNT;
  TuneFamilies f(p);
  if (variables != 2 || f.members[0].empty() || f.members[1].empty()) {
    status = 1;
    FITN_RECORD_ON(p, 1);
    return variables;
  }
  int solves = 0;
  if (fit(p, f, {ring.QHT, ring.QVT}, solves)) {
    // The whole fit is one undo step, from the strengths before it to the strengths after it.
    std::vector<double> fitted;
    for (const auto& family : f.members)
      for (const FamilyMember& m : family) fitted.push_back(p.ELEMENT_TABLE.slot(m.element, m.slot));
    f.restore(p);
    FITN_RECORD(p);
    std::size_t k = 0;
    for (const auto& family : f.members)
      for (const FamilyMember& m : family) p.ELEMENT_TABLE.slot(m.element, m.slot) = fitted[k++];
    mark_for_recalculation(c);
    UNDO_CLOSE(p);
    if (solves > 0) c.FIT_RESULT = true;
    status = 10 * std::clamp(solves, 1, CYCLES);
  } else {
    // A fit that does not reach the request leaves the strengths as they were.
    f.restore(p);
    status = 2;
  }
  FITN_RECORD_ON(p, 1);
  return variables;
}

int QMAT(Program& p, double qh, double qv, int element, double& kl, double& dkl_dqh, double& dkl_dqv) {
  const double delta = static_cast<double>(0.0001f);
  auto strength = [&] { return -(ELNG(p, element) * ELTES(p, element, 0.0) * 0.001); };
  int st = 0;
  TUNE(p, -qh, qv, st);
  kl = strength();
  int result = std::max(0, st % 10);
  TUNE(p, -(qh + delta), qv, st);
  result = std::max(result, st % 10);
  dkl_dqh = (strength() - kl) / delta;
  TUNE(p, -qh, qv + delta, st);
  result = std::max(result, st % 10);
  dkl_dqv = (strength() - kl) / delta;
  TUNE(p, -qh, qv, st);
  return result;
}

void QSCAN(Program& p, int steps, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  ElementTable& t = p.ELEMENT_TABLE;
  auto& buffer = p.RESULT_BUFFER.values;  // slot s at index s − 1
  const int NS = std::clamp(steps + 1, 1, 164);
  c.CALC_DIMENSION = 6;
  c.MULTIPOLE_ORDER_WORD = 0;
  double theta = PI / 2.0;
  const double dtheta = theta / NS;
  const double Nc = std::max<int>(c.RING_PERIODS, 1);
  const double P = std::max<int>(c.SUPERPERIODS, 1);
  status = 1;
  int st = 0;
  TUNE(p, Nc * 0.5 - 0.001, Nc * 0.5 - 0.001, st);
  if (st == 1) return;
  const int last = std::min(c.END_ELEMENT, t.count);
  std::vector<float> start(static_cast<std::size_t>(last) + 1, 0.0f);
  for (int i = 1; i <= last; ++i)
    if (t.type(i) == 3) start[static_cast<std::size_t>(i)] = static_cast<float>(t.param(i, 5));
  std::array<double, 2> previous{};
  for (int k = 1; k <= NS; ++k) {
    const int m = 10 * (k - 1);
    std::span<double> w(buffer.data() + m + 10, 20);
    int count = 0, fx = 0, fy = 0;
    COSM(p, "K", w, count, fx, fy, 20);
    const int flags[2] = {fx, fy};
    for (int plane = 0; plane < 2; ++plane) {
      if (flags[plane] != 1) continue;
      double& q = w[plane == 0 ? 4 : 10];
      if (k > 1)
        for (int n = 0; n < 10 && q > previous[static_cast<std::size_t>(plane)] + P / 2.0; ++n) q -= P;
      previous[static_cast<std::size_t>(plane)] = q;
    }
    const double rec[10] = {w[4], w[10], w[12], w[13], w[14], w[15], w[16], w[17], w[12], w[11]};
    for (int j = 0; j < 10; ++j) buffer[static_cast<std::size_t>(m + j)] = rec[j];
    if (fx == 1) {
      const double bx = rec[2], ax = rec[3], D = rec[6], Dp = rec[7];
      buffer[static_cast<std::size_t>(m + 8)] = std::sqrt(bx * Dp * Dp + D * D * (1.0 + ax * ax) / bx);
      const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
      const double F = R(5, 1) * D + R(5, 2) * Dp + R(5, 6);
      const double L = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
      double g = 1e10;
      if (F < 0.0) g = std::sqrt(-L / F);
      if (F > 0.0) g = -std::sqrt(L / F);
      buffer[static_cast<std::size_t>(m + 9)] = g;
    }
    if (k == NS) break;
    theta -= dtheta;
    for (int i = 1; i <= last; ++i)
      if (t.type(i) == 3) t.param(i, 5) = std::sqrt(std::sin(theta)) * static_cast<double>(start[static_cast<std::size_t>(i)]);
    mark_for_recalculation(c);
  }
  for (int col = 1; col <= 2; ++col) {
    double reference = NO_VALUE;
    for (int k = NS; k >= 1 && reference == NO_VALUE; --k) {
      const double v = buffer[static_cast<std::size_t>(10 * (k - 1) + col - 1)];
      if (v < NO_VALUE) reference = v;
    }
    if (reference == NO_VALUE) continue;
    double O = 0.0;
    for (int n = 0; n < 10; ++n) {
      if (O + reference < 0.0)
        O += P;
      else if (O + reference > P)
        O -= P;
    }
    for (int k = 1; k <= NS; ++k) buffer[static_cast<std::size_t>(10 * (k - 1) + col - 1)] += O;
  }
  c.RESULT_COUNT = 10 * NS;
}

}  // namespace tarvo

// RECH, WICHT, RECH_LIMIT, RECH_HISTORY, KORR and FUMA. A pass runs the engine, evaluates the rows
// (AUSG sweeps), builds the derivative matrix and searches a step: the full Newton step, else
// damped steps (Levenberg-Marquardt on variables scaled by their effect) with a line search, on
// the residuals balanced by their sensitivities first and on chi where that gains nothing. The
// fit stops on convergence, at the pass limit, or where no step reduces chi.
#include "ring/fit_iteration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "interp/file_slots.h"
#include "model/preparation_pass.h"
#include "model/engine_messages.h"
#include "ring/fit_quantities.h"
#include "optics/fit_sets.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "optics/fit_state.h"

namespace tarvo {

double* fit_matrix_data(Program& p, FitMatrix m) { return p.TRANSFER_MATRICES.FIT_VALUES.data() + 36 * static_cast<int>(m); }

double& fit_matrix(Program& p, FitMatrix m, int i, int j) {
  return fit_matrix_data(p, m)[(i - 1) + 6 * (j - 1)];
}

namespace {

// A fit stops after PASS_LIMIT + 1 steps at the latest, with PASS_LIMIT + 2 evaluations.
constexpr int PASS_LIMIT = 48;
static_assert(PASS_LIMIT + 2 <= FIT_HISTORY);

int row_count(const Program& p) { return std::clamp(p.CALC_CONTROL.FIT_ROW_COUNT, 0, FIT_ROWS); }
double& search(Program& p, FitSearchWord w) { return p.BEAM_STATE.fit_values[static_cast<std::size_t>(w)]; }
const FitRow& row(const Program& p, int r) { return p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)]; }

// One sweep over the rows: residuals TARGET − value into FIT_RESIDUALS, chi returned. Returns NaN
// when a quantity could not be computed (the sweep's error line has been printed).
double evaluate(Program& p) {
  const int n = row_count(p);
  AUSG(p, 0, 0);
  double sum = 0.0;
  for (int r = 1; r <= n; ++r) {
    const double value = AUSG(p, row(p, r).CODE_I, row(p, r).CODE_J);
    const double residual = p.FIT_CONSTRAINTS.TARGET[static_cast<std::size_t>(r)] - value;
    fit_matrix(p, FitMatrix::Residuals, 1, r) = residual;
    const double w = p.FIT_CONSTRAINTS.WEIGHT[static_cast<std::size_t>(r)];
    sum += (w * residual) * (w * residual);
  }
  if (p.FIT_STATE.quantities.failed) return std::nan("");
  return std::sqrt(sum);
}

bool quantity_failed(const Program& p) { return p.FIT_STATE.quantities.failed; }

// The quantity codes of every row can be evaluated, and no two rows name the same quantity.
bool codes_valid(const Program& p, int n) {
  const CalcControl& c = p.CALC_CONTROL;
  for (int r = 1; r <= n; ++r) {
    const int i = row(p, r).CODE_I, j = row(p, r).CODE_J;
    for (int s = r + 1; s <= n; ++s)
      if (row(p, s).CODE_I == i && row(p, s).CODE_J == j) return false;
    if (i == 0) return false;  // 0 starts a sweep and names no quantity
    if (i >= 100) continue;
    const int a = std::abs(i % 10), b = std::abs(j % 10);
    const int columns = (c.CALCULATION_MODE == 1 && i > 0) ? 1 : c.CALC_DIMENSION;
    if (a == 0 || b == 0 || a > c.CALC_DIMENSION || (b != 7 && b > columns)) return false;
  }
  return true;
}

// The Newton step of every variable: step(j) = Σ_m residual(m)·inverse(m, j).
void newton_steps(Program& p, int n) {
  for (int j = 1; j <= n; ++j) {
    double s = 0.0;
    for (int m = 1; m <= n; ++m) s += fit_matrix(p, FitMatrix::Residuals, 1, m) * fit_matrix(p, FitMatrix::Inverse, m, j);
    fit_matrix(p, FitMatrix::Steps, 1, j) = s;
  }
}

// The derivative matrix inverted in place (its identity part keeps the n x n inverse in place) and
// copied; false when it is singular or out of range.
bool invert_derivatives(Program& p) {
  double det = 0.0;
  std::array<int, 6> L{}, M{};
  DMINV(std::span<double>(fit_matrix_data(p, FitMatrix::Derivatives), 36), 6, det, L, M);
  const double limit = p.FIT_STATE.iteration.determinant_limit;
  if (!(det != 0.0 && det >= -limit && det <= limit)) return false;
  std::copy_n(fit_matrix_data(p, FitMatrix::Derivatives), 36, fit_matrix_data(p, FitMatrix::Inverse));
  return true;
}

// How a step search measures how far the quantities are from their targets: the root of the sum
// of the squares of the residuals times a factor per row. With the weights as factors this is chi.
// Weights that differ by orders of magnitude (and quantities of unlike units) make chi a narrow
// curved valley, along which damped steps crawl; the balanced factors measure each row's residual
// in units of that row's sensitivity to the variables at the fit's start (the row of the
// derivative matrix, each variable measured by the length of its column, scaled to length 1), so
// that the search sees the system as the derivatives make it. The balanced measure has the same
// zero; the fit searches with it first and with chi where it gains nothing, so that the weights
// still decide where targets that cannot all be reached meet.
using MeritFactors = double[6];

void weight_factors(Program& p, int n, MeritFactors& factor) {
  for (int k = 0; k < n; ++k) factor[k] = p.FIT_CONSTRAINTS.WEIGHT[static_cast<std::size_t>(k + 1)];
}

// The balanced factors from the derivative matrix of the pass.
void balanced_factors(Program& p, int n, MeritFactors& factor) {
  const auto a = [&](int k, int j) { return fit_matrix(p, FitMatrix::Derivatives, j + 1, k + 1); };
  double column[6];
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += a(k, j) * a(k, j);
    column[j] = s > 0.0 && std::isfinite(s) ? std::sqrt(s) : 1.0;
  }
  for (int k = 0; k < n; ++k) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += (a(k, j) / column[j]) * (a(k, j) / column[j]);
    factor[k] = s > 0.0 && std::isfinite(s) ? 1.0 / std::sqrt(s) : 1.0;
  }
}

// The merit of the residuals in FIT_RESIDUALS.
double merit_of_residuals(Program& p, int n, const MeritFactors& factor) {
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double d = factor[k] * fit_matrix(p, FitMatrix::Residuals, 1, k + 1);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The pass's problem measured with a merit's factors: A(k, j) = factor(k)·∂value(k)/∂variable(j)
// from the derivative matrix, r(k) = factor(k)·(TARGET(k) − value(k)), so that the merit is |r|
// and a step δ of the variables changes r by −A·δ to first order.
struct WeightedProblem {
  int n = 0;
  double A[6][6] = {};  // rows the quantities, columns the variables
  double r[6] = {};
};

WeightedProblem weighted_problem(Program& p, int n, const MeritFactors& factor) {
  WeightedProblem w;
  w.n = n;
  for (int k = 0; k < n; ++k) {
    w.r[k] = factor[k] * fit_matrix(p, FitMatrix::Residuals, 1, k + 1);
    for (int j = 0; j < n; ++j) w.A[k][j] = factor[k] * fit_matrix(p, FitMatrix::Derivatives, j + 1, k + 1);
  }
  return w;
}

// The damping λ, relative to the scaled derivatives: a fit starts with the least, so that its first
// damped step is nearly the full Gauss-Newton step, and a step that fails raises it fourfold.
constexpr double LEAST_DAMPING = 1e-12;
constexpr double DAMPING_RISE = 4.0;
constexpr double DAMPING_LIMIT = 1e20;  // beyond it the damped step is the gradient's, vanishingly short
// A gain of chi² below this share of chi² is no gain: the fit stands at a minimum of the sum.
constexpr double NO_GAIN = 1e-12;
// A balanced step that gains less than this share of the balanced merit's square crawls: chi's own
// search takes the pass instead.
constexpr double CRAWL = 1e-3;
// A trial that would move a variable by more than this many times its size is not made: a line so
// far off computes at best to numbers without meaning, at worst to no numbers at all.
constexpr double STEP_LIMIT = 100.0;
// A step whose gain is at least this share of the gain the linear model predicted is a very
// successful one: the model holds along it, and the step length is refined.
constexpr double MODEL_HOLDS = 0.75;

// What the damping carries from pass to pass within one fit.
struct Damping {
  double lambda = LEAST_DAMPING;
  double scale[6] = {};  // D(j): the length of column j of A, the largest seen in this fit
  bool stalled = false;  // the last step gained nothing that counts: a minimum, not a solution
};

// The variables measured in units of their effect: column j of A divided by its length D(j), so
// that strengths, lengths and angles weigh alike in the damping whatever their units. A scale
// only grows during a fit, and a variable without any effect keeps the scale 1.
void update_scales(const WeightedProblem& w, Damping& d) {
  for (int j = 0; j < w.n; ++j) {
    double s = 0.0;
    for (int k = 0; k < w.n; ++k) s += w.A[k][j] * w.A[k][j];
    s = std::sqrt(s);
    if (std::isfinite(s) && s > d.scale[j]) d.scale[j] = s;
    if (!(d.scale[j] > 0.0)) d.scale[j] = 1.0;
  }
}

// The damped step (Levenberg-Marquardt): δ minimises |r − A·δ|² + λ·|D·δ|². It is solved by
// Householder reflections on the stacked matrix (A·D⁻¹ over √λ·I), which never forms AᵀA. Writes
// δ into the step row of FIT_STEPS and returns the reduction of chi² that the linear model
// predicts, |r|² − |r − A·δ|²; NaN when the system cannot be solved.
double damped_step(Program& p, const WeightedProblem& w, const Damping& d) {
  const int n = w.n, m = 2 * n;
  double M[12][6] = {};
  double b[12] = {};
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) M[k][j] = w.A[k][j] / d.scale[j];
    b[k] = w.r[k];
    M[n + k][k] = std::sqrt(d.lambda);
  }
  for (int j = 0; j < n; ++j) {
    double norm = 0.0;
    for (int i = j; i < m; ++i) norm += M[i][j] * M[i][j];
    norm = std::sqrt(norm);
    if (!(norm > 0.0 && std::isfinite(norm))) return std::nan("");
    const double alpha = M[j][j] > 0.0 ? -norm : norm;
    double v[12] = {};
    double v2 = 0.0;
    for (int i = j; i < m; ++i) {
      v[i] = M[i][j] - (i == j ? alpha : 0.0);
      v2 += v[i] * v[i];
    }
    if (!(v2 > 0.0)) continue;
    for (int c = j; c < n; ++c) {
      double s = 0.0;
      for (int i = j; i < m; ++i) s += v[i] * M[i][c];
      for (int i = j; i < m; ++i) M[i][c] -= 2.0 * s / v2 * v[i];
    }
    double s = 0.0;
    for (int i = j; i < m; ++i) s += v[i] * b[i];
    for (int i = j; i < m; ++i) b[i] -= 2.0 * s / v2 * v[i];
  }
  double delta[6] = {};
  for (int j = n - 1; j >= 0; --j) {
    double s = b[j];
    for (int c = j + 1; c < n; ++c) s -= M[j][c] * delta[c];
    if (M[j][j] == 0.0) return std::nan("");
    delta[j] = s / M[j][j];
  }
  for (int j = 0; j < n; ++j) {
    delta[j] /= d.scale[j];
    if (!std::isfinite(delta[j])) return std::nan("");
    fit_matrix(p, FitMatrix::Steps, 1, j + 1) = delta[j];
  }
  double before = 0.0, after = 0.0;
  for (int k = 0; k < n; ++k) {
    double rest = w.r[k];
    for (int j = 0; j < n; ++j) rest -= w.A[k][j] * delta[j];
    before += w.r[k] * w.r[k];
    after += rest * rest;
  }
  return before - after;
}

// Whether the trial of factor f moves any variable (a non-zero one) by more than STEP_LIMIT times
// its size.
bool beyond_step_limit(Program& p, int n, double f) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int r = 1; r <= n; ++r) {
    const int e = row(p, r).variable_element, slot = row(p, r).variable_slot;
    if (e < 1 || e > MAX_ELEMENTS || slot < 1 || slot > 5) continue;
    const double value = t.slot(e, slot);
    const double move = f * fit_matrix(p, FitMatrix::Steps, 1, r) * p.ELEMENT_RECORD2[e].scale;
    if (value != 0.0 && !(std::fabs(move) <= STEP_LIMIT * std::fabs(value))) return true;
  }
  return false;
}

// Refines the length of a step whose factor 1 gained and factor 2 lost: parabolas through chi²
// at the three best factors around the least, at most three, each taken while it gains. `f` and
// `best` hold the factor and chi found; `trial` evaluates a factor, `budget_left` says whether
// another trial may be made.
template <typename Trial, typename Budget>
void refine_step_length(double chi0, double at_one, double at_two, Trial&& trial, Budget&& budget_left, double& f,
                        double& best) {
  struct Point {
    double factor, sum;  // the step factor and chi² there
  };
  std::array<Point, 6> points{{{0.0, chi0 * chi0}, {1.0, at_one * at_one}, {2.0, at_two * at_two}}};
  int count = 3;
  for (int round = 0; round < 3 && budget_left(); ++round) {
    std::sort(points.begin(), points.begin() + count, [](const Point& a, const Point& b) { return a.factor < b.factor; });
    int m = 0;
    for (int k = 1; k < count; ++k)
      if (points[k].sum < points[m].sum) m = k;
    if (m == 0 || m == count - 1) return;
    const Point &a = points[m - 1], &b = points[m], &c = points[m + 1];
    const double p = (b.factor - a.factor) * (b.sum - c.sum), q = (b.factor - c.factor) * (b.sum - a.sum);
    if (p == q) return;
    const double x =
        b.factor - 0.5 * ((b.factor - a.factor) * p - (b.factor - c.factor) * q) / (p - q);
    if (!(x > a.factor && x < c.factor) || std::fabs(x - b.factor) < 0.03 * b.factor) return;
    const double chi = trial(x);
    if (!(std::isfinite(chi) && chi < best)) return;
    f = x;
    best = chi;
    points[count++] = {x, chi * chi};
  }
}

// The step search of one pass, after FUMA, measured with the merit of `factor` (chi itself where
// `weighted`; chi0 the pass's chi). Returns the
// status that stops the fit, or −1 with the step in FIT_STEPS and its accepted factor in
// `accepted`. First the full Newton step of the inverted derivatives, taken when it brings the
// merit below a fifth; otherwise damped steps, from the least damping the fit has reached, each
// failure raising λ, until one reduces the merit: the longest step that gains is taken, which lets
// the fit leave a shallow dip of the sum. From there a line search on the sum of squares doubles
// the step while the merit falls; where the linear model held along the step, it refines the
// step's length instead. After a gain λ follows the ratio of the gain to the gain the linear model
// predicted. A trial whose merit is not a number is never taken. The best chi of the search words
// follows the weighted search only.
int search_step(Program& p, int n, double chi0, Damping& d, double& accepted, const MeritFactors& factor,
                bool weighted) {
  const FitIterationState& it = p.FIT_STATE.iteration;
  int trials = 0;
  const auto trial = [&](double f) {
    ++trials;
    search(p, SEARCH_FACTOR) = f;
    if (beyond_step_limit(p, n, f)) return std::nan("");
    WICHT(p);
    const double c = search(p, SEARCH_CHI);
    if (!weighted) return quantity_failed(p) ? std::nan("") : merit_of_residuals(p, n, factor);
    if (std::isfinite(c) && c < search(p, SEARCH_BEST_CHI)) {
      search(p, SEARCH_BEST_CHI) = c;
      search(p, SEARCH_BEST_FACTOR) = f;
    }
    return c;
  };
  const auto budget_left = [&]() { return trials <= it.search_limit; };
  search(p, SEARCH_CHI0) = chi0;
  search(p, SEARCH_BEST_CHI) = chi0;
  search(p, SEARCH_BEST_FACTOR) = 0.0;
  search(p, SEARCH_GROWTH) = DAMPING_RISE;
  if (!weighted) chi0 = merit_of_residuals(p, n, factor);

  const WeightedProblem w = weighted_problem(p, n, factor);
  update_scales(w, d);
  if (invert_derivatives(p)) {
    newton_steps(p, n);
    const double c = trial(1.0);
    if (quantity_failed(p)) return FIT_GAVE_UP;
    if (std::isfinite(c) && c < 0.2 * chi0) {
      d.lambda = std::max(d.lambda / 3.0, LEAST_DAMPING);
      accepted = 1.0;
      return -1;
    }
  }
  for (;;) {
    if (!budget_left()) return FIT_GAVE_UP;
    const double predicted = damped_step(p, w, d);
    if (!std::isfinite(predicted) || predicted <= NO_GAIN * chi0 * chi0 || d.lambda > DAMPING_LIMIT) return FIT_GAVE_UP;
    const double c = trial(1.0);
    if (quantity_failed(p)) return FIT_GAVE_UP;
    if (!(std::isfinite(c) && c < chi0)) {
      d.lambda *= DAMPING_RISE;
      continue;
    }
    double f = 1.0, best = c, beyond = std::nan("");
    while (budget_left()) {
      const double longer = trial(2.0 * f);
      if (quantity_failed(p)) return FIT_GAVE_UP;
      if (!(std::isfinite(longer) && longer < best)) {
        beyond = longer;
        break;
      }
      f *= 2.0;
      best = longer;
    }
    const double gain = (chi0 - c) * (chi0 + c);
    const double rho = gain / predicted;
    if (f == 1.0 && rho >= MODEL_HOLDS && std::isfinite(beyond)) {
      refine_step_length(chi0, c, beyond, trial, budget_left, f, best);
      if (quantity_failed(p)) return FIT_GAVE_UP;
    }
    d.lambda = std::max(d.lambda * std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * rho - 1.0, 3)), LEAST_DAMPING);
    d.stalled = (chi0 - best) * (chi0 + best) <= (weighted ? NO_GAIN : CRAWL) * chi0 * chi0;
    accepted = f;
    return -1;
  }
}

}  // namespace

void KORR(Program& p, int r, double step, int record) {
  if (r < 1 || r > FIT_ROWS) return;
  const FitRow& v = row(p, r);
  const int slot = v.variable_slot;
  int e = v.variable_element;
  if (slot < 1 || slot > 5 || e < 1 || e > MAX_ELEMENTS) return;
  ElementTable& t = p.ELEMENT_TABLE;
  const bool rerun = t.type(e) == 16 && t.subtype(e) == 9 && !p.earlier_build();
  if (rerun) p.units.write(COMMAND_WINDOW_UNIT, "(A)", {std::string_view(" oh wie var!")});
  for (int guard = 0; e != 0 && guard <= MAX_ELEMENTS; e = next_coupled(p, e), ++guard) {
    if (record == 1) UNDO_MERK(p, UNDO_PARAMETER, slot, e);
    const double move = step * p.ELEMENT_RECORD2[e].scale;
    if (t.coupling(e) < 0)
      t.slot(e, slot) -= move;
    else
      t.slot(e, slot) += move;
  }
  if (step != 0.0) mark_for_recalculation(p.CALC_CONTROL);
  if (rerun) VARUS(p);
}

bool FUMA(Program& p) {
  const int n = row_count(p);
  AUSG(p, 0, 0);
  for (int k = 1; k <= n; ++k) fit_matrix(p, FitMatrix::Steps, 1, k) = AUSG(p, row(p, k).CODE_I, row(p, k).CODE_J);
  if (quantity_failed(p)) return false;
  Matrix6 identity = Matrix6::identity();
  std::copy(identity.a.begin(), identity.a.end(), fit_matrix_data(p, FitMatrix::Derivatives));
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int j = 1; j <= n; ++j) {
    const int slot = row(p, j).variable_slot, e = row(p, j).variable_element;
    if (slot < 1 || slot > 5 || e < 1 || e > MAX_ELEMENTS) continue;
    double h = 0.0;
    if (slot == 1 && t.type(e) == 3) {
      const double length = t.slot(e, 2);
      if (length == 0.0) {
        engine_message(p, EngineText::QuadrupoleLength, t.label(e).view(), e - 1);
        return false;
      }
      h = 1e-10 / length;
    } else {
      h = 1e-6 * t.slot(e, slot);
    }
    if (h == 0.0) h = 1e-8;
    KORR(p, j, h, 0);
    AUSG(p, 0, 0);
    for (int k = 1; k <= n; ++k)
      fit_matrix(p, FitMatrix::Derivatives, j, k) =
          (AUSG(p, row(p, k).CODE_I, row(p, k).CODE_J) - fit_matrix(p, FitMatrix::Steps, 1, k)) / h;
    KORR(p, j, -h, 0);
    if (quantity_failed(p)) return false;
  }
  return true;
}

void WICHT(Program& p) {
  const int n = row_count(p);
  const double f = search(p, SEARCH_FACTOR);
  for (int r = 1; r <= n; ++r) KORR(p, r, f * fit_matrix(p, FitMatrix::Steps, 1, r), 0);
  search(p, SEARCH_CHI) = evaluate(p);
  for (int r = 1; r <= n; ++r) KORR(p, r, -f * fit_matrix(p, FitMatrix::Steps, 1, r), 0);
}

void RECH(Program& p, int& steps, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  FitIterationState& it = p.FIT_STATE.iteration;
  const int n = row_count(p);
  if (n < 1) {
    status = FIT_NO_ROWS;
    return;
  }
  if (!codes_valid(p, n)) {
    status = FIT_BAD_CODES;
    return;
  }
  c.RESULTS_STALE = true;
  c.MATRICES_STALE = true;
  const bool frozen = !c.SPACE_CHARGE;
  if (frozen) {
    const int kept_end = c.END_ELEMENT;
    const std::int16_t kept_turns = c.PERIOD_COUNT;
    c.END_ELEMENT = 0;
    c.PERIOD_COUNT = 1;
    MATRIX(p);
    MATRIX_SETSTART(p, 1);
    c.PERIOD_COUNT = kept_turns;
    c.END_ELEMENT = kept_end;
    c.START_ELEMENT = 1;
  }
  int k = 0;
  FITN_RECORD(p);
  double chi = 0.0;
  bool searched = false;  // the fit stopped inside a step search
  Damping balanced, weighted;
  MeritFactors balance{}, weights{};  // the balanced factors of the fit's start, and the weights
  bool stalled = false;   // the last step gained nothing that counts
  for (;; ++k) {
    status = -1;
    if (MATRIX(p) != ENGINE_DONE) {
      engine_message(p, EngineText::QuantityFailed);
      chi = search(p, SEARCH_CHI);
      status = FIT_GAVE_UP;
      break;
    }
    chi = evaluate(p);
    search(p, SEARCH_CHI) = chi;
    search(p, SEARCH_BEST_CHI) = chi;
    it.history[static_cast<std::size_t>(k)] = static_cast<float>(chi);
    if (!std::isfinite(chi)) {
      status = FIT_GAVE_UP;
      break;
    }
    if (chi < it.chi_threshold) {
      status = FIT_CONVERGED;
      break;
    }
    // Steps that still reduce chi go on up to the pass limit; a fit stops short of it only where
    // no step reduces the sum any more.
    if (k > PASS_LIMIT || stalled) {
      status = FIT_GAVE_UP;
      break;
    }
    if (!FUMA(p)) {
      status = FIT_GAVE_UP;
      break;
    }
    // The balanced search first; where it finds no step, or only one that crawls, chi's own from
    // the same point (the derivatives and residuals of the pass put back).
    double f = 0.0;
    std::array<double, 36> derivatives{}, residuals{};
    std::copy_n(fit_matrix_data(p, FitMatrix::Derivatives), 36, derivatives.begin());
    std::copy_n(fit_matrix_data(p, FitMatrix::Residuals), 36, residuals.begin());
    if (k == 0) balanced_factors(p, n, balance);
    weight_factors(p, n, weights);
    int stop = search_step(p, n, chi, balanced, f, balance, false);
    stalled = false;
    if ((stop >= 0 || balanced.stalled) && !quantity_failed(p)) {
      std::copy(derivatives.begin(), derivatives.end(), fit_matrix_data(p, FitMatrix::Derivatives));
      std::copy(residuals.begin(), residuals.end(), fit_matrix_data(p, FitMatrix::Residuals));
      stop = search_step(p, n, chi, weighted, f, weights, true);
      stalled = weighted.stalled;
    }
    if (stop >= 0) {
      status = stop;
      searched = true;
      break;
    }
    for (int r = 1; r <= n; ++r) KORR(p, r, f * fit_matrix(p, FitMatrix::Steps, 1, r), 0);
  }
  // A fit that gives up in a step search reports the best chi that search found (the variables
  // stay at the last evaluation); every other stop reports the chi of the last evaluation.
  if (!searched) search(p, SEARCH_BEST_CHI) = chi;
  it.evaluation_count = k + 1;
  it.history[static_cast<std::size_t>(k)] = static_cast<float>(search(p, SEARCH_BEST_CHI));
  if (frozen) {
    MATRIX_SETSTART(p, 2);
    c.START_ELEMENT = 1;
  }
  if (k >= 1) c.FIT_RESULT = true;
  steps = k;
  UNDO_CLOSE(p);
}

bool fit_targets_reached(Program& p) {
  const int n = row_count(p);
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  double largest = 0.0;
  for (int r = 1; r <= n; ++r) largest = std::max(largest, std::fabs(f.WEIGHT[static_cast<std::size_t>(r)]));
  // Weights below 1 all over are raised together until the largest is 1; without any weight each
  // row counts with 1.
  const double scale = largest > 0.0 ? std::min(1.0, largest) : 0.0;
  mark_for_recalculation(p.CALC_CONTROL);
  AUSG(p, 0, 0);
  double sum = 0.0;
  for (int r = 1; r <= n; ++r) {
    const double value = AUSG(p, row(p, r).CODE_I, row(p, r).CODE_J);
    const double weight = scale > 0.0 ? f.WEIGHT[static_cast<std::size_t>(r)] / scale : 1.0;
    const double d = weight * (f.TARGET[static_cast<std::size_t>(r)] - value);
    sum += d * d;
  }
  if (quantity_failed(p)) return false;
  return std::sqrt(sum) < p.FIT_STATE.iteration.chi_threshold;
}

void RECH_LIMIT(Program& p, double threshold) {
  FitIterationState& it = p.FIT_STATE.iteration;
  if (threshold == 0.0) {
    it.chi_threshold = it.previous_threshold;
    return;
  }
  it.previous_threshold = it.chi_threshold;
  it.chi_threshold = threshold;
}

int RECH_HISTORY(const Program& p, std::span<double> values) {
  const FitIterationState& it = p.FIT_STATE.iteration;
  const int m = std::clamp(it.evaluation_count, 0, FIT_HISTORY);
  for (int k = 0; k < m && static_cast<std::size_t>(k) < values.size(); ++k)
    values[static_cast<std::size_t>(k)] = static_cast<double>(it.history[static_cast<std::size_t>(k)]);
  return m;
}

}  // namespace tarvo

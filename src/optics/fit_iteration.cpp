// RECH, WICHT, RECH_LIMIT, RECH_HISTORY, KORR and FUMA. A pass runs the engine, evaluates the rows
// (AUSG sweeps), builds and inverts the derivative matrix and searches the step factor; the fit
// stops on convergence, the pass limit, stagnation or a failed search.
#include "optics/fit_iteration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "interp/file_slots.h"
#include "model/preparation_pass.h"
#include "optics/engine_messages.h"
#include "optics/fit_quantities.h"
#include "optics/fit_sets.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "optics/undo_journal.h"
#include "program/program.h"
#include "optics/fit_state.h"

namespace tarvo {

double* fit_matrix_data(Program& p, FitMatrix m) { return p.TRANSFER_MATRICES.FIT_VALUES.data() + 36 * static_cast<int>(m); }

double& fit_matrix(Program& p, FitMatrix m, int i, int j) {
  return fit_matrix_data(p, m)[(i - 1) + 6 * (j - 1)];
}

namespace {

constexpr int PASS_LIMIT = 15;  // a 17th evaluation (k = 16) ends the fit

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

struct Trial {
  double factor = 0.0;
  double chi = 0.0;
};

// The line search of one pass. Returns the status that stops the fit, or −1 with the accepted
// factor in `accepted`. A trial whose chi is not a number is never accepted, and the accepted
// factor is never worse than the best trial of the pass.
int line_search(Program& p, double chi0, double& accepted) {
  const FitIterationState& it = p.FIT_STATE.iteration;
  Trial best_trial{0.0, chi0};
  const auto trial = [&](double f) {
    search(p, SEARCH_FACTOR) = f;
    WICHT(p);
    const double c = search(p, SEARCH_CHI);
    if (std::isfinite(c) && c < best_trial.chi) best_trial = {f, c};
    return c;
  };
  const auto accept = [&](double f, double c) {
    if (!(c <= best_trial.chi)) f = best_trial.factor;  // a worse trial than the best one is not taken
    if (f == 0.0) return static_cast<int>(FIT_NO_REDUCTION);
    accepted = f;
    return -1;
  };
  const auto good = [&](double c) { return std::isfinite(c) && c < 0.2 * chi0; };

  search(p, SEARCH_CHI0) = chi0;
  search(p, SEARCH_BEST_CHI) = chi0;
  search(p, SEARCH_BEST_FACTOR) = 0.0;
  double g = 1.5;
  search(p, SEARCH_GROWTH) = g;
  double c = trial(1.0);
  if (quantity_failed(p)) return FIT_GAVE_UP;
  if (good(c)) return accept(1.0, c);

  // Scan upwards from a small factor.
  double f = static_cast<double>(1e-4f);
  for (int count = 0;; ++count) {
    if (count > it.search_limit) return FIT_GAVE_UP;
    c = trial(f);
    if (quantity_failed(p)) return FIT_GAVE_UP;
    if (good(c)) return accept(f, c);
    if (!std::isfinite(c) || c > 1.1 * chi0) break;
    if (c < search(p, SEARCH_BEST_CHI)) {
      search(p, SEARCH_BEST_FACTOR) = f;
      search(p, SEARCH_BEST_CHI) = c;
    }
    f *= g;
  }

  // Refine around the best factor with a ratio that shrinks towards 1 at each reversal.
  if (search(p, SEARCH_BEST_FACTOR) == 0.0) return FIT_NO_REDUCTION;
  f = search(p, SEARCH_BEST_FACTOR);
  double current = search(p, SEARCH_BEST_CHI);
  g = 1.0 / std::sqrt(g);
  for (int count = 0;;) {
    f *= g;
    const double previous = current;
    search(p, SEARCH_BEST_CHI) = previous;
    search(p, SEARCH_GROWTH) = g;
    c = trial(f);
    current = c;
    if (quantity_failed(p)) return FIT_GAVE_UP;
    if (good(c)) return accept(f, c);
    if (!std::isfinite(c)) return accept(f / g, previous);
    if (!(std::fabs(c - previous) >= 0.03 * previous)) {
      if (!(c < previous)) return accept(f / g, previous);
      return accept(f, c);
    }
    if (!(c < previous)) g = 1.0 / std::sqrt(g);
    if (++count > it.search_limit) return FIT_GAVE_UP;
  }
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
  bool searched = false;  // the fit stopped inside a line search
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
    if (k > PASS_LIMIT) {
      status = FIT_GAVE_UP;
      break;
    }
    const auto h = [&](int m) { return it.history[static_cast<std::size_t>(m - 1)]; };  // entry m, 1-based
    if (k >= 5 && h(k - 1) / h(k) < 1.01f) {
      status = FIT_GAVE_UP;
      break;
    }
    if (!FUMA(p) || !invert_derivatives(p)) {
      status = FIT_GAVE_UP;
      break;
    }
    newton_steps(p, n);
    double f = 0.0;
    const int stop = line_search(p, chi, f);
    if (stop >= 0) {
      status = stop;
      searched = true;
      break;
    }
    for (int r = 1; r <= n; ++r) KORR(p, r, f * fit_matrix(p, FitMatrix::Steps, 1, r), 0);
  }
  // A fit that gives up in a line search reports the best chi that search found (the variables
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

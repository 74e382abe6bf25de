// AUSG: the fit quantities. Codes below 100 in magnitude read the beam matrix (positive) or the
// cumulative transfer matrix (negative) of the last run; codes 100..110 ask the ring, floor-plan
// and higher-order services. Expensive services run once per sweep.
#include "ring/fit_quantities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "model/engine_messages.h"
#include "ring/higher_order_coefficients.h"
#include "optics/matrix_engine.h"
#include "optics/symbolic_terms.h"
#include "model/floor_plan.h"
#include "optics/steering_response.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

// Marks the sweep failed; the first failure of a sweep prints its error line.
void fail(Program& p, EngineText text) {
  FitQuantityState& q = p.FIT_STATE.quantities;
  q.failed = true;
  if (q.failure_reported) return;
  q.failure_reported = true;
  engine_message(p, text);
}

bool in_range(int k, int lo, int hi) { return k >= lo && k <= hi; }

// A(i, j) of the working beam matrix in the system's units.
double beam(const Program& p, int i, int j) {
  return p.TRANSFER_MATRICES.CURRENT_BEAM(i, j) * coordinate_unit(i) * coordinate_unit(j);
}

// R(i, j) of the cumulative transfer matrix in the system's units.
double transfer(const Program& p, int i, int j) {
  return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(i, j) * coordinate_unit(i) / coordinate_unit(j);
}

double ray(const Program& p, int j) { return p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(j - 1)] * coordinate_unit(j); }

// Codes below 100 in magnitude: an element, a sum or difference of two elements, or a beam edge.
// Combinations that name no quantity give 0 (the constraint entry and the fit's check keep them out).
double matrix_quantity(Program& p, int i, int j) {
  const int mode = p.CALC_CONTROL.CALCULATION_MODE;
  if (in_range(i, 1, 6) && std::abs(j) == 7) {
    const double X = p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(i - 1)];
    const double u = coordinate_unit(i);
    if (mode == 0) return (X + (j / 7) * std::sqrt(std::fabs(p.TRANSFER_MATRICES.CURRENT_BEAM(i, i)))) * u;
    if (mode == 1) return (p.TRANSFER_MATRICES.CURRENT_BEAM(i, 1) + X) * u;
    return 0.0;
  }
  if (in_range(i, 1, 6)) return in_range(j, 1, 6) ? beam(p, i, j) : 0.0;
  if (in_range(i, -6, -1)) return in_range(j, 1, 6) ? transfer(p, -i, j) : 0.0;
  const int m = std::abs(i);
  if (!in_range(m, 11, 66) || !in_range(std::abs(j), 11, 66)) return 0.0;
  const int a = m / 10, b = m % 10, c = std::abs(j) / 10, d = std::abs(j) % 10;
  if (!in_range(a, 1, 6) || !in_range(b, 1, 6) || !in_range(c, 1, 6) || !in_range(d, 1, 6)) return 0.0;
  if (i > 0) return j > 0 ? beam(p, b, d) + beam(p, a, c) : beam(p, b, d) - beam(p, a, c);
  return j > 0 ? transfer(p, b, d) + transfer(p, a, c) : transfer(p, b, d) - transfer(p, a, c);
}

double periodic_quantity(Program& p, int j) {
  FitQuantityState& q = p.FIT_STATE.quantities;
  if (!q.periodic_done) {
    int h = 0, v = 0;
    std::span<double> values(p.RESULT_BUFFER.values.data() + 1, RESULT_BUFFER_DOUBLES - 1);
    if (COSM(p, "K", values, q.periodic_offset, h, v, RESULT_BUFFER_DOUBLES) != 0) {
      fail(p, EngineText::QuantityFailed);
      return 0.0;
    }
    q.periodic_done = true;
  }
  const int k = q.periodic_offset + j;
  if (k < 1 || k >= RESULT_BUFFER_DOUBLES) return 0.0;
  double v = p.RESULT_BUFFER.values[static_cast<std::size_t>(k)];
  if (j == 6 || j == 8) v *= 1000.0;  // dispersion slopes in mrad per unit dp/p
  if (q.evaluation_mode != 0 || (j != 1 && j != 3)) return v;
  // Inverse-beta substitution: the residual becomes C/T − C/β, which weighs small betas more.
  const int row = q.call_count;
  if (row < 1 || row > FIT_ROWS) return v;
  const double T = p.FIT_CONSTRAINTS.TARGET[static_cast<std::size_t>(row)];
  if (T == 0.0 || v == 0.0) {
    fail(p, EngineText::ZeroTarget);
    return 0.0;
  }
  const double C = q.cell_constant;
  return T + C / v - C / T;
}

// The closed orbit for codes 101 (j ≥ 11), 102 and 106; false (after the error line) when none was found.
bool closed_orbit(Program& p) {
  int status = 0;
  CLORB(p, status);
  if (status > 0) {
    fail(p, EngineText::ClosedOrbitFailed);
    return false;
  }
  return true;
}

double orbit_quantity(Program& p, int i, int j) {
  if (i == 101 && j <= 10) return in_range(j, 1, 6) ? ray(p, j) : 0.0;
  if (i == 101) {
    if (!in_range(j - 10, 1, 6)) return 0.0;
    return closed_orbit(p) ? ray(p, j - 10) : 0.0;
  }
  if (!in_range(j, 1, 6)) return 0.0;
  if (!closed_orbit(p)) return 0.0;
  if (i == 102) return p.BEAM_STATE.orbit_invariants[static_cast<std::size_t>(j - 1)];
  return ray(p, j);
}

double phase_quantity(Program& p, int j) {
  if (j != 1 && j != 2) return 0.0;
  FitQuantityState& q = p.FIT_STATE.quantities;
  if (!q.phases_done) {
    const CalcControl& c = p.CALC_CONTROL;
    if (MYTEIL(p, c.PERIOD_FIRST, c.PERIOD_LAST, q.phase_advance[0], q.phase_advance[1]) != 0) {
      fail(p, EngineText::QuantityFailed);
      return 0.0;
    }
    q.phases_done = true;
  }
  return q.phase_advance[static_cast<std::size_t>(j - 1)];
}

double floor_quantity(Program& p, int i, int j) {
  if (!in_range(j, 1, 6)) return 0.0;
  FitQuantityState& q = p.FIT_STATE.quantities;
  const std::size_t point = i == 104 ? 0 : 1;
  if (!q.floor_done[point]) {
    if (LOCUS(p, p.CALC_CONTROL.END_ELEMENT, static_cast<int>(point) + 1, q.floor[point]) != 0) {
      fail(p, EngineText::QuantityFailed);
      return 0.0;
    }
    q.floor_done[point] = true;
  }
  const double v = q.floor[point][static_cast<std::size_t>(j - 1)];
  return j <= 3 ? v : v / p.BEAM_STATE.degree_factor;
}

double steering_quantity(Program& p, int j) {
  const int rows = std::clamp(p.CALC_CONTROL.FIT_ROW_COUNT, 0, FIT_ROWS);
  for (int r = 1; r <= rows; ++r) {
    const int e = std::abs(p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)].variable_element);
    double value = 0.0;
    if (SCANBER(p, e, j, value) > 0) return value * coordinate_unit(j);
  }
  return 0.0;
}

// Code 109: T_pqr for j = 100p + 10q + r below 1000, U_pqrs for j from 1000 (engine units turned
// into the system's: the row's unit over the columns' units).
double coefficient_quantity(Program& p, int j) {
  if (j >= 100 && j < 1000) {
    const int a = j / 100, b = (j / 10) % 10, c = j % 10;
    const double T = TIJK(p, a, b, c);
    if (!in_range(a, 1, 6) || !in_range(b, 1, 7) || !in_range(c, 1, 7)) return T;
    return T * coordinate_unit(a) / (coordinate_unit(std::min(b, 6)) * coordinate_unit(std::min(c, 6)));
  }
  if (j >= 1000 && j < 10000) {
    const int a = j / 1000, b = (j / 100) % 10, c = (j / 10) % 10, d = j % 10;
    const double U = UIJKL(p, a, b, c, d, 0);
    if (!in_range(a, 1, 6) || !in_range(b, 1, 7)) return U;
    const double ub = coordinate_unit(std::min(b, 6));
    return U * coordinate_unit(a) / (ub * ub * ub);
  }
  return 0.0;
}

double fixed_point_quantity(Program& p, int j) {
  if (!in_range(j, 1, 4)) return 0.0;
  FitQuantityState& q = p.FIT_STATE.quantities;
  if (!q.fixed_points_done) {
    if (ISOFIX_AUSG(p, q.fixed_points) != 0) {
      fail(p, EngineText::QuantityFailed);
      return 0.0;
    }
    q.fixed_points_done = true;
  }
  return q.fixed_points[static_cast<std::size_t>(j - 1)];
}

}  // namespace

double coordinate_unit(int k) { return (k == 2 || k == 4) ? 1000.0 : 1.0; }

double quantity_unit(int i, int j) {
  if (in_range(i, 1, 6) && std::abs(j) == 7) return coordinate_unit(i);
  if (in_range(i, 1, 6) && in_range(j, 1, 6)) return coordinate_unit(i) * coordinate_unit(j);
  if (in_range(i, -6, -1) && in_range(j, 1, 6)) return coordinate_unit(-i) / coordinate_unit(j);
  if (i == 101 || i == 106 || i == 107) {
    const int k = j > 10 ? j - 10 : j;
    return in_range(k, 1, 6) ? coordinate_unit(k) : 1.0;
  }
  return 1.0;
}

double AUSG(Program& p, int i, int j) {
  FitQuantityState& q = p.FIT_STATE.quantities;
  if (p.earlier_build() && i >= 108) return 0.0;  // codes 108..110 came with the later build
  if (p.RUN_FLAGS.trace_level == 1 && !p.earlier_build())
    p.units.write(COMMAND_WINDOW_UNIT, "(A,I4,A,I4,A)",
                  {std::string_view(" --- ausg("), i, std::string_view(","), j, std::string_view(") ...")});
  if (i == 0) {
    q.periodic_done = q.phases_done = q.fixed_points_done = false;
    q.floor_done = {false, false};
    q.failed = q.failure_reported = false;
    q.evaluation_mode = j;
    q.call_count = 0;
    const CalcControl& c = p.CALC_CONTROL;
    const double N = std::max<int>(c.SUPERPERIODS, 1), P = std::max<int>(c.RING_PERIODS, 1);
    const double cell = N * static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP) / P;
    q.cell_constant = 0.1 * cell * cell;
    return 0.0;
  }
  q.call_count += 1;
  CalcControl& c = p.CALC_CONTROL;
  if ((c.RESULTS_STALE || c.MATRICES_STALE) && i != 103) {
    if (MATRIX(p) != ENGINE_DONE) {
      fail(p, EngineText::QuantityFailed);
      return 0.0;
    }
  }
  if (std::abs(i) < 100) return matrix_quantity(p, i, j);
  switch (i) {
    case 100: return periodic_quantity(p, j);
    case 101:
    case 102:
    case 106: return orbit_quantity(p, i, j);
    case 103: return phase_quantity(p, j);
    case 104:
    case 105: return floor_quantity(p, i, j);
    case 107: return steering_quantity(p, j);
    case 108: return ARMAT(p, j);
    case 109: return coefficient_quantity(p, j);
    case 110: return fixed_point_quantity(p, j);
    default: return 0.0;
  }
}

}  // namespace tarvo

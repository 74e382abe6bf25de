// Drift (type 2) and slits (types 17, 18): a field-free straight section. The slit is a drift
// whose jaws stop a particle while the cloud transport tests the particles. Field-free solenoids
// and Wien filters take the same drift.
#include <cmath>

#include "model/apertures.h"
#include "optics/elements/element_handlers.h"
#include "optics/elements/exact_end_rays.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool exact_run(const Program& p) { return !p.ENGINE_RUN_STATE.linear_only && p.CALC_CONTROL.CALC_ORDER >= 3; }

}  // namespace

HandlerExit drift_slices(Program& p, double length) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const int n = e.slice_count;
  const double l = length / n;
  const double g = e.inv_gamma_sq;
  if (e.on_axis && c.BARE_RUN && c.UNCOUPLED) {
    // The drift's rows applied to the cumulative matrix in place: rows 1, 3 and 5 take l, l and
    // g·l times rows 2, 4 and 6. The ray is the reference and stays as it is.
    Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    const int dim = c.CALC_DIMENSION == 4 ? 4 : 6;
    const double r = g * l;
    for (int j = 1; j <= dim; ++j) {
      C(1, j) += l * C(2, j);
      C(3, j) += l * C(4, j);
      if (dim == 6) C(5, j) += r * C(6, j);
    }
    b.slice_length = l;
    b.slice_flight_time = slice_time(p, l);
    b.path_position += l;
    b.flight_time += b.slice_flight_time;
    return HandlerExit::AfterElement;
  }
  // Second-order lengthening of the path by the slopes; the first-order matrix keeps the
  // geometric length (the lengthening is no first-order term).
  const DriftEndRay end = drift_end_ray(b.running_trajectory.data(), n, l, g, e.velocity_lag, exact_run(p));
  const double excess = end.excess;
  e.exact_end_ray[0] = end.x;
  e.exact_end_ray[2] = end.y;
  e.exact_end_ray[4] = end.z;
  e.exact_mask.fill(false);
  e.exact_mask[0] = e.exact_mask[2] = e.exact_mask[4] = true;
  e.path_lengthening = n * excess;
  b.slice_length = l + excess;
  b.slice_flight_time = slice_time(p, b.slice_length);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(1, 2) = l;
  R(3, 4) = l;
  if (c.CALC_DIMENSION != 4) R(5, 6) = g * l;
  e.slice_apart = true;
  return HandlerExit::Common;
}

HandlerExit drift_handler(Program& p) {
  return drift_slices(p, p.ELEMENT_TABLE.param(p.ENGINE_RUN_STATE.current_element, 4));
}

HandlerExit slit_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const int i = e.current_element;
  const double L = p.ELEMENT_TABLE.param(i, 4);
  if (p.CALC_CONTROL.LOSS_ELEMENT != -1) return drift_slices(p, L);
  double upper_in = 0, lower_in = 0, upper_out = 0, lower_out = 0;
  ELAPER(p, i, 15 - e.dispatch_code, upper_in, lower_in, upper_out, lower_out);
  const auto& X = p.BEAM_STATE.running_trajectory;
  const int k = e.first_plane;
  const double a = X[static_cast<std::size_t>(k - 1)];
  const double b = a + L * X[static_cast<std::size_t>(k)];
  const bool lost = b < -lower_out || b > upper_out || a > upper_in || a < -lower_in || std::isnan(a) || std::isnan(b);
  if (!lost) return drift_slices(p, L);
  p.CALC_CONTROL.LOSS_ELEMENT = i;
  p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(i)] += 1;
  return HandlerExit::LostParticle;
}

}  // namespace tarvo

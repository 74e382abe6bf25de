// The small elements of one plane: the plane matrix (types 9, 10) applies the 2x2 block of
// parameters 4 to 7 once; the monitor (types 29, 30) writes the trajectory's position into its
// parameter 4; the electric deflecting field (types 25, 26) adds only the length and flight time
// of its arc (the earlier build also gives it the first-order matrix of the arc).
#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The earlier build's electric deflecting field focuses over its arc: with the field index n (1,
// or parameter 6 in field-index mode), radius ρ and β of the reference particle, the bending
// plane with (3 − n − β²)/ρ² and the other plane with (n − 1)/ρ²; in six dimensions the bending
// plane also takes the dispersion and path-length terms of a bend of that focusing.
void earlier_deflector_slice(Program& p, double angle) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const BeamState& b = p.BEAM_STATE;
  const double n = p.CALC_CONTROL.FIELD_INDEX_MODE ? p.ELEMENT_TABLE.param(e.current_element, 6) : 1.0;
  const double beta = b.velocity / 100.0;
  const double rho = e.strength;
  bend_slice(p.TRANSFER_MATRICES.SLICE_MATRIX, e.first_plane, e.second_plane, 3.0 - n - beta * beta, n - 1.0, rho,
             angle, b.slice_length, e.inv_gamma_sq, p.CALC_CONTROL.CALC_DIMENSION != 4);
}

}  // namespace

HandlerExit plane_matrix_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const int k = e.first_plane;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(k, k) = t.param(i, 4);
  R(k + 1, k) = e.strength;
  R(k, k + 1) = t.param(i, 6);
  R(k + 1, k + 1) = t.param(i, 7);
  return HandlerExit::CommonZeroSlices;
}

HandlerExit monitor_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  p.ELEMENT_TABLE.param(e.current_element, 4) =
      p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(e.first_plane - 1)];
  return HandlerExit::CommonZeroLength;
}

HandlerExit electric_deflector_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  const double angle = p.ELEMENT_TABLE.param(e.current_element, 4) * b.degree_factor / e.slice_count;
  b.slice_length = angle * e.strength;
  b.slice_flight_time = slice_time(p, b.slice_length);
  if (p.earlier_build() && b.slice_length != 0.0) earlier_deflector_slice(p, angle);
  return HandlerExit::Common;
}

}  // namespace tarvo

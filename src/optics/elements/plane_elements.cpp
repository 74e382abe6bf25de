// The small elements of one plane: the plane matrix (types 9, 10) applies the 2x2 block of
// parameters 4 to 7 once; the monitor (types 29, 30) writes the trajectory's position into its
// parameter 4; the electric deflecting field (types 25, 26) adds only the length and flight time
// of its arc (in the earlier build also the matrix of an electric bend).
#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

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
  // The earlier build gives the deflector the first-order matrix of an electric bend: field index
  // n (1, or parameter 6 while the field-index mode is on), plane p focused with
  // (3 − n − β²)/ρ², the other plane with (n − 1)/ρ².
  if (p.earlier_build() && e.strength != 0.0) {
    const double n = p.CALC_CONTROL.FIELD_INDEX_MODE ? p.ELEMENT_TABLE.param(e.current_element, 6) : 1.0;
    const double beta = b.velocity / 100.0;
    bend_slice(p.TRANSFER_MATRICES.SLICE_MATRIX, e.first_plane, e.second_plane, 3.0 - n - beta * beta, n - 1.0,
               e.strength, angle, b.slice_length, e.inv_gamma_sq, p.CALC_CONTROL.CALC_DIMENSION != 4);
  }
  return HandlerExit::Common;
}

}  // namespace tarvo

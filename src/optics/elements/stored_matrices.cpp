// Elements whose optics come from outside their parameters: the external matrix (type 12) applies
// a stored 6x7 map of EXTERNAL_MATRICES, the transport matrix (type 32) a stored first- and
// second-order map of HIGHER_ORDER, and the tool box (type 31) makes the walk jump over the
// stretch it encloses.
#include "model/element_queries.h"
#include "optics/elements/element_handlers.h"
#include "optics/transport_maps.h"
#include "program/program.h"

namespace tarvo {

HandlerExit external_matrix_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  const int i = e.current_element;
  const int k = p.ELEMENT_TABLE.subtype(i);
  // A number outside the store passes the element over like one above the limit.
  if (k < 1 || k > e.highest_external_matrix) return HandlerExit::LoopHead;
  e.slice_count = 1;
  b.slice_length = ELNG(p, i);
  b.slice_flight_time = slice_time(p, b.slice_length);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  for (int col = 1; col <= 6; ++col)
    for (int row = 1; row <= 6; ++row) R(row, col) = p.EXTERNAL_MATRICES.at(k, row, col);
  const int n = p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6;
  for (int j = 1; j <= n; ++j) {
    b.offset_vector[static_cast<std::size_t>(j - 1)] = p.EXTERNAL_MATRICES.at(k, j, 7);
    // An offset moves the trajectory off the axis: the multipoles behind must not pass it over.
    if (b.offset_vector[static_cast<std::size_t>(j - 1)] != 0.0) e.on_axis = false;
  }
  e.stored_matrix_number = k;
  p.CALC_CONTROL.UNCOUPLED = false;
  return HandlerExit::Common;
}

HandlerExit transport_matrix_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  const int i = e.current_element;
  const int k = p.ELEMENT_TABLE.subtype(i);
  if (k < 1 || k > HIGHER_ORDER_SLOTS) return HandlerExit::LoopHead;
  e.slice_count = 1;
  b.slice_length = ELNG(p, i);
  b.slice_flight_time = slice_time(p, b.slice_length);
  TRANSMAT(p, p.TRANSFER_MATRICES.SLICE_MATRIX, k);
  e.stored_matrix_number = k;
  p.CALC_CONTROL.UNCOUPLED = false;
  return HandlerExit::Common;
}

HandlerExit tool_box_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const int i = e.current_element;
  const int j = p.ELEMENT_TABLE.link(i);
  if (j >= 1 && j <= p.ELEMENT_TABLE.count && ((e.step > 0 && j > i) || (e.step < 0 && j < i))) e.current_element = j;
  return HandlerExit::LoopHead;
}

}  // namespace tarvo

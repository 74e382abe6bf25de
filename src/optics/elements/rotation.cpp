// Longitudinal rotation (type 11): the transverse frame turns about the beam axis by parameter 5
// in degrees; no length.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

HandlerExit rotation_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const double theta = p.ELEMENT_TABLE.param(e.current_element, 5) * p.BEAM_STATE.degree_factor;
  const double c = std::cos(theta), s = std::sin(theta);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = c;
  R(1, 3) = R(2, 4) = s;
  R(3, 1) = R(4, 2) = -s;
  p.CALC_CONTROL.UNCOUPLED = false;
  return HandlerExit::CommonZeroSlices;
}

}  // namespace tarvo

// Solenoid (type 23): K = B/(2Bρ) in 1/mm. One slice rotates the transverse planes by θ = K·l
// while it focuses them: the 4x4 block is C·M on the diagonal, S·M above and −S·M below it, with
// M = ((C, S/K), (−K·S, C)), C = cos θ, S = sin θ. A solenoid of strength 0 is a drift.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

HandlerExit solenoid_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const int i = e.current_element;
  const double L = p.ELEMENT_TABLE.param(i, 4);
  double K = p.ELEMENT_TABLE.param(i, 5);
  e.strength = K;
  if (K == 0.0) return drift_slices(p, L);
  const double l = field_slices(p, L, K);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  solenoid_slice(R, K, l);
  if (c.CALC_DIMENSION != 4) R(5, 6) = e.inv_gamma_sq * l;
  c.UNCOUPLED = false;
  return HandlerExit::Common;
}

void solenoid_slice(Matrix6& R, double K, double l) {
  const double theta = K * l;
  const double S = std::sin(theta), C = std::cos(theta);
  const double m11 = C, m12 = S / K, m21 = -K * S, m22 = C;
  const double M[2][2] = {{m11, m12}, {m21, m22}};
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) {
      R(1 + r, 1 + s) = C * M[r][s];
      R(3 + r, 3 + s) = C * M[r][s];
      R(1 + r, 3 + s) = S * M[r][s];
      R(3 + r, 1 + s) = -S * M[r][s];
    }
}

}  // namespace tarvo

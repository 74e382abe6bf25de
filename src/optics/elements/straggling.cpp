// Straggling (type 34): a thin element without matrix that widens the beam by angle straggling
// (parameter 6) and momentum straggling (parameter 7): the uncorrelated spreads of the beam matrix
// in ellipse mode, random kicks of the tracked particle in cloud mode. ENDLNUL forms the beam of a
// bare run at the element first.
#include <algorithm>
#include <cmath>

#include "interp/small_utilities.h"
#include "optics/elements/beam_widening.h"
#include "optics/elements/element_handlers.h"
#include "optics/matrix_algebra.h"
#include "program/program.h"

namespace tarvo {

namespace {

// sqrt of a width that rounding may have made slightly negative.
double root(double v) { return std::sqrt(std::max(v, 0.0)); }

void widen_plane(Matrix6& S, int i, double width) {
  const double t = S(i, i) != 0.0 ? S(i, i + 1) * S(i, i + 1) / S(i, i) : 0.0;
  const double w = root(S(i + 1, i + 1) - t) + width;
  S(i + 1, i + 1) = w * w + t;
}

}  // namespace

void widen_beam(Matrix6& S, double angle, double momentum, bool degenerate_rule) {
  widen_plane(S, 1, angle);
  widen_plane(S, 3, angle);
  if (S(5, 5) == 0.0) {
    const double w = root(S(6, 6)) + momentum;
    S(6, 6) = w * w;
  } else if (S(6, 6) == 0.0) {
    S(6, 6) = momentum * momentum;
  } else if (degenerate_rule && S(5, 5) * S(6, 6) - S(5, 6) * S(5, 6) <= 0.0) {
    S(6, 6) += momentum * momentum;
  } else {
    const double t = S(5, 6) * S(5, 6) / S(5, 5);
    const double w = root(S(6, 6) - t) + momentum;
    S(6, 6) = w * w + t;
  }
}

void ENDLNUL(Program& p, bool always) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  if (!c.BARE_RUN || (!always && t.param(i, 6) == 0.0 && t.param(i, 7) == 0.0)) return;
  c.BARE_RUN = false;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  const int n = c.CALC_DIMENSION == 4 ? 4 : 6;
  const Matrix6& R = m.CUMULATIVE_MATRIX;
  if (c.CALCULATION_MODE == 0) {
    const Matrix6& B = e.start_state.valid ? e.start_state.FROZEN_BEAM : m.START_BEAM;
    MATTRN(m.WORK_A, R, n, n);
    MATMAL(m.WORK_B, B, m.WORK_A, n, n, n);
    MATMAL(m.CURRENT_BEAM, R, m.WORK_B, n, n, n);
  } else {
    MATMAL(m.CURRENT_BEAM, R, m.START_BEAM, n, n, n);
  }
  // The offset of the line so far is not put into the element's offset vector: the element step
  // would add it to the trajectory a second time.
}

HandlerExit straggling_handler(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const double angle = t.param(i, 6), momentum = t.param(i, 7);
  switch (p.CALC_CONTROL.CALCULATION_MODE) {
    case 0:
      ENDLNUL(p);
      widen_beam(p.TRANSFER_MATRICES.CURRENT_BEAM, angle, momentum, false);
      break;
    case 2: {
      auto& X = p.BEAM_STATE.running_trajectory;
      X[1] += static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0)) * angle;
      X[3] += static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0)) * angle;
      X[5] += static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0)) * momentum;
      break;
    }
    default: break;
  }
  return HandlerExit::LoopHead;
}

}  // namespace tarvo

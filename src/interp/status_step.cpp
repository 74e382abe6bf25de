// The status step: the status words follow the calculation state, and the status line is shown
// at most once per change.
#include "interp/status_step.h"

#include <algorithm>
#include <cmath>

#include "program/program.h"

namespace tarvo {

namespace {

void recompute(Program& p) {
  StatusFlags& s = p.STATUS_FLAGS;
  const CalcControl& c = p.CALC_CONTROL;
  const BeamState& b = p.BEAM_STATE;
  s.SW_RANGE = p.ELEMENT_TABLE.count > c.END_ELEMENT ? 2 : 1;
  // The end element by the number the element listing shows.
  s.SW_END = static_cast<std::int16_t>(c.END_ELEMENT - 1);
  s.SW_MODE = static_cast<std::int16_t>(std::clamp(c.CALCULATION_MODE, 0, 2) + 1);
  s.SW_DIM = c.CALC_DIMENSION;
  s.SW_PARTICLE = c.SEPARATE_PARTICLE ? 2 : 1;
  s.SW_FITSET = static_cast<std::int16_t>(std::clamp<int>(c.ACTIVE_FIT_SET, 1, 2));
  s.SW_FITROWS = static_cast<std::int16_t>(c.FIT_ROW_COUNT);
  s.SW_COMPRESSED = static_cast<std::int16_t>(std::clamp(c.COMPRESSION_STATE + 1, 1, 2));
  s.SW_INTENSITY = b.BEAM_CURRENT != 0.0 ? 2 : 1;
  s.SW_EMIT_X = static_cast<float>(b.horizontal_emittance);
  s.SW_EMIT_Y = static_cast<float>(b.vertical_emittance);
  s.SW_MASS = static_cast<float>(b.mass_number);
  s.SW_CHARGE = static_cast<float>(b.charge_state);
  s.SW_BETA = static_cast<float>(std::fabs(b.velocity));
}

}  // namespace

void STATZ(Program& p, int k) {
  StatusStepState& state = p.STATUS_STEP;
  if (k < 0) {
    if (state.STATUS_SHOWN) return;
    state.STATUS_SHOWN = true;
    if (state.STATUP) state.STATUP(p, k);
    return;
  }
  state.STATUS_SHOWN = false;
  recompute(p);
  if (k != 0 && state.STATUP) state.STATUP(p, k);
}

}  // namespace tarvo

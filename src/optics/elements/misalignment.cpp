// Misalignment (types 19 horizontal, 20 vertical): displaces the trajectory by parameter 4 (mm)
// and tilts it by parameter 5 (rad) in its plane; with a positive subtype n the displacement is
// taken back after the n following elements, together with the drift that the tilt made over
// them (the after-element step closes the stretch). In cloud mode the coupling code draws the
// offsets at random.
#include <cmath>

#include "interp/small_utilities.h"
#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

namespace {

// (1 − 2u) in single precision, u from the program's random sequence.
double spread(Program& p) { return static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0)); }

void draw_offsets(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int code = t.coupling(i);
  if (code == 101 || code == 103) t.param(i, 4) = spread(p) * t.param(i, 6);
  if (code == 102 || code == 103) t.param(i, 5) = spread(p) * t.param(i, 7);
  if (code == 201 || code == 203) t.param(i, 4) = RANDOM_(p, 0) <= 0.5f ? -t.param(i, 6) : t.param(i, 6);
  if (code == 202 || code == 203) t.param(i, 5) = RANDOM_(p, 0) <= 0.5f ? -t.param(i, 7) : t.param(i, 7);
}

}  // namespace

HandlerExit misalignment_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  e.on_axis = false;
  if (p.CALC_CONTROL.CALCULATION_MODE == 2) draw_offsets(p, i);
  const int n = t.subtype(i);
  if (n > 0) {
    if (e.open_stretches >= MISALIGNMENT_LEVELS) {
      if (!e.stretch_warning_given) {
        e.stretch_warning_given = true;
        engine_message(p, EngineText::StretchLimit, t.label(i).view(), i - 1);
      }
      return HandlerExit::CommonZeroSlices;
    }
    e.open_stretches += 1;
    e.stretches[static_cast<std::size_t>(e.open_stretches)] = MisalignedStretch{0.0, i + n, i};
  }
  if (n >= 0) {
    const int k = e.first_plane;
    p.BEAM_STATE.offset_vector[static_cast<std::size_t>(k - 1)] = t.param(i, 4);
    p.BEAM_STATE.offset_vector[static_cast<std::size_t>(k)] = t.param(i, 5);
  }
  return HandlerExit::CommonZeroSlices;
}

}  // namespace tarvo

// Type-16 control elements: by subtype they switch a setting of the running calculation (1 / −1
// the field-index mode of dipoles, 7 the fringe-field integrals and the field index, 8 the exact
// dipole trajectory) or shift the trajectory (−14 horizontal, −15 vertical). No length.
#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

HandlerExit control_element_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  BeamState& b = p.BEAM_STATE;
  const int i = e.current_element;
  switch (t.subtype(i)) {
    case 1: p.CALC_CONTROL.FIELD_INDEX_MODE = true; break;
    case -1: p.CALC_CONTROL.FIELD_INDEX_MODE = false; break;
    case 7:
      e.fringe_k1 = t.param(i, 5);
      e.fringe_k2 = t.param(i, 6);
      e.default_field_index = t.param(i, 7);
      break;
    case 8:
      if (t.param(i, 4) == 0.0) e.exact_dipole = false;
      if (t.param(i, 4) == 1.0) e.exact_dipole = true;
      break;
    case -14:
    case -15: control_offsets(p, i, b.offset_vector); break;
    default: break;
  }
  return HandlerExit::CommonZeroSlices;
}

void control_offsets(const Program& p, int i, std::array<double, 6>& D) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double degree = p.BEAM_STATE.degree_factor;
  if (t.subtype(i) == -14) {
    D[0] = -t.param(i, 5);
    D[1] = t.param(i, 6) * degree;
    D[4] = -t.param(i, 4);
  } else if (t.subtype(i) == -15) {
    D[2] = -t.param(i, 4);
    D[3] = -(t.param(i, 5) * degree);
  }
}

}  // namespace tarvo

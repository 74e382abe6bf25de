// Helpers that the element handlers share: flight times, the parameter 4 of a cut magnet, the
// neighbour test at the ends of the line, the tracked particle and the refusal of an element.
#include <array>
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

double slice_time(Program& p, double length) {
  // The run set-up refuses a run without a velocity, so the division is defined.
  const double v = p.BEAM_STATE.velocity;
  return recall(p.ENGINE_RUN_STATE.time_values, {length, v}, [&](std::array<double, 1>& t) {
    t[0] = length / (std::fabs(v) * SPEED_OF_LIGHT) / 10.0;
  })[0];
}

double field_slices(Program& p, double L, double& K) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  if (e.chromatic_scaling) K = e.chromatic_factor * K * e.chromatic_factor;
  e.strength = K;
  if (p.CALC_CONTROL.REQUEST_MODE == 4 && e.slice_count < 2) e.slice_count = 2;
  const double l = L / e.slice_count;
  p.BEAM_STATE.slice_length = l;
  p.BEAM_STATE.slice_flight_time = slice_time(p, l);
  return l;
}

double length_parameter(const Program& p, int i) {
  const PieceState& s = p.ENGINE_RUN_STATE.piece;
  if (s.counter > 0 && s.element == i) return s.piece_value;
  return p.ELEMENT_TABLE.param(i, 4);
}

int type_at(const Program& p, int i) { return p.ELEMENT_TABLE.type_or_none(i); }

const ParticleRecord& tracked_particle(const Program& p) {
  return p.BEAM_STATE.changed_beam_particle_record;
}

HandlerExit refuse_element(Program& p, EngineText text, int i) {
  engine_message(p, text, p.ELEMENT_TABLE.label(i).view(), i - 1);
  p.ENGINE_RUN_STATE.status = ENGINE_REFUSED;
  return HandlerExit::Abort;
}

}  // namespace tarvo

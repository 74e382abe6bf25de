// The frame of the preparation pass: resets, the random restart, the first pass over the raw type
// codes, and the walk over the table in table order with the runs of attached multipoles, the
// coupling check and the dispatch to the rules of each type.
#include "model/preparation_pass.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "interp/small_utilities.h"
#include "model/preparation_pass_steps.h"
#include "model/particle_kinematics.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

int default_attribute_handle(int type) {
  switch (type) {
    case 2: return -1;
    case 3: case 23: case 24: return -2;
    case 5: case 6: case 7: case 8: case 12: case 32: return -3;
    default: return 0;
  }
}

void reset_before_walk(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  RunFlags& f = p.RUN_FLAGS;
  f.stripper_changed = false;

  const int last = std::clamp(c.END_ELEMENT, 0, MAX_ELEMENTS);
  for (int i = 1; i <= last; ++i) p.ELEMENT_AUX.DECODE_LINK[static_cast<std::size_t>(i)] = NOT_DECODED;
  for (int i = 1; i <= last; ++i) p.ELEMENT_AUX.GENERATOR_INDEX[i] = 0;
  for (int i = 1; i <= last; ++i) p.ELEMENT_RECORD2[i].scale = 1.0;
  for (int i = 1; i <= t.count; ++i) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i] = default_attribute_handle(t.type(i));

  p.ELEMENT_AUX.DECODE_LINK[0] = 0;
  c.DIPOLE_APERTURE_SWITCH = false;
  c.FIELD_INDEX_MODE = false;
  c.EXACT_BRANCH = false;
  c.HIGH_MULTIPOLE = false;
  f.STRIPPER2_SEEN = false;
  f.STRAGGLING_SEEN = false;
  f.MARK753_SEEN = false;
  f.FIRST_STRIPPER = 0;
  s.open_entrance_face = 0;
  s.open_toolbox = 0;
  p.ELEMENT_WALK.WALK_DEPTH = 0;
  p.ELEMENT_WALK.WALK_FIRST_BLOCK = t.count + 1;
  c.APERTURE_PLOT_STATE = 0;
  c.FIT_ROW_COUNT = 0;
  c.FIRST_VARIABLE = 1;
  s.misalign_first = t.count + 1;
  s.misalign_last = 0;
  c.MARKER_ELEMENT = 0;
  p.TIME_STATE.reserved1 = 0.0f;
  p.TIME_STATE.reserved2 = 0.0f;
  p.TIME_STATE.LINE_TURNS = 0.0f;
  p.ELEMENT_POSITION.start.fill(0.0);
  p.BEAM_STATE.DIPOLE_RADIUS = 0.0;
}

void start_values(Program& p, PassState& s) {
  BeamState& b = p.BEAM_STATE;
  p.ELEMENT_RECORD2[0].scale = b.horizontal_emittance;
  p.ELEMENT_RECORD2[0].third = b.vertical_emittance;
  s.charge = b.charge_state;
  s.mass = b.mass_number;
  s.velocity = b.velocity;
  s.momentum = 0.0;
  s.energy = 0.0;
  s.rigidity = 0.0;
  convert_running_particle(p, s, GIVEN_VELOCITY);
  p.ELEMENT_RECORD2[1].momentum = s.momentum;
}

void trace_element(Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  trace_list(p, {i - 1, t.label(i).view(), t.type(i), t.subtype(i), t.coupling(i), t.link(i)});
}

// Runs of attached multipoles (multipoles with a negative subtype) before a quadrupole or dipole.
void component_runs(Program& p, PassState& s) {
  const int type = s.T;
  if (type == 21 || type == 22) {
    if (p.ELEMENT_TABLE.subtype(s.I) >= 0) return;
    if (s.component_run_open) {
      s.component_first = s.I;
      s.component_last = s.I;
      s.component_run_open = false;
    } else {
      s.component_last = s.I;
    }
    return;
  }
  if (type == 3 || type == 5 || type == 6) {
    p.ELEMENT_RECORD2[s.I].component_first = s.component_first;
    p.ELEMENT_RECORD2[s.I].component_last = s.component_last;
    s.component_first = 0;
    s.component_last = 0;
    return;
  }
  s.component_run_open = true;
}

// A coupling (code above 203) whose partner lies outside the line or does not point back is dropped.
void coupling_check(Program& p, PassState& s) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (s.K <= 203) return;
  const long long partner = std::llabs(static_cast<long long>(s.K) - 500);
  if (partner < 1 || partner > t.count ||
      std::llabs(static_cast<long long>(t.coupling(static_cast<int>(partner))) - 500) != s.I)
    t.coupling(s.I) = 0;
}

}  // namespace

void convert_running_particle(Program& p, PassState& s, int mode) {
  // Without a reference particle (charge state 0) there is nothing to convert: the momentum stays.
  if (s.charge == 0.0) return;
  double deviation = 0.0;
  BeamState& b = p.BEAM_STATE;
  SOLTAU(p, b.changed_reference_record, b.changed_beam_particle_record, s.mass, s.charge, s.velocity, s.rigidity,
         s.momentum, s.energy, deviation, mode, p.CALC_CONTROL.SEPARATE_PARTICLE ? -1 : 0);
}

void VARUS(Program& p) {
  UndoSuspension no_undo(p);
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  PassState s;

  if (p.RUN_FLAGS.trace_level > 0)
    trace_list(p, {std::string_view(" Start varus - i9,merk="), c.END_ELEMENT - 1, t.count - 1});
  p.BEAM_STATE.first_random = static_cast<double>(RANDOM_(p, c.RANDOM_SEED));
  reset_before_walk(p, s);
  start_values(p, s);
  if (c.PERIOD_COUNT <= 0) c.PERIOD_COUNT = 1;

  for (s.I = 1; s.I <= t.count; ++s.I) {
    if (p.RUN_FLAGS.trace_level == 1 && s.I >= 1788) p.RUN_FLAGS.trace_level = 2;
    if (p.RUN_FLAGS.trace_level >= 2) trace_element(p, s.I);
    s.T = t.type(s.I);
    if (s.T <= 0) continue;
    component_runs(p, s);
    s.K = t.coupling(s.I);
    if (s.K == -1 || s.K == -2) s.K = 0;
    coupling_check(p, s);
    if (value_rule(p, s)) closing_steps(p, s);
  }
  line_summary(p, s);
}

}  // namespace tarvo

// SYSDEF: the dialogue that defines a new system from nothing, one answer per call: particle,
// velocity or energy, emittances, start ellipse, then one element per answer until "*". Each
// question is the prompt of an existing command (KART, KBET, KEMI, KELL, INPU).
#include "model/system_definition.h"

#include <algorithm>

#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_answer.h"
#include "model/element_definition.h"
#include "model/multipole_order.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "model/phase_display.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Runs the new-system dialogue as a state machine: SYSDEF is called once per answer, and
// SysdefState::step, named by these values, says which answer has arrived. Each handler stores the
// answer from ARG_RECORD into the beam, design values or element table, then calls GETANW_SEEK for
// the next prompt. Step 0, or any unknown value, resets the line and asks for the particle. The
// element step repeats until an empty or rejected answer, when finish returns 2 and sets step back
// to 0.
enum Step : int { START = 0, PARTICLE = 1, VELOCITY = 2, EMITTANCES = 3, ELLIPSE = 4, ELEMENTS = 5 };

double a(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }

void ask_element(Program& p) {
  ArgRecord& r = p.ARG_RECORD;
  // Positions the answer leaves out stay at NO_VALUE, so decode_element_answer can tell them from
  // given values.
  for (int k = 1; k <= 9; ++k) r.ARG_VALUE[static_cast<std::size_t>(k)] = NO_VALUE;
  r.ARG_PRESET_COUNT = 9;
}

int start(Program& p, SysdefState& s) {
  CalcControl& c = p.CALC_CONTROL;
  ElementTable& t = p.ELEMENT_TABLE;
  // Before any answer the line is one element of type 1, subtype 1, with no period and no
  // compression.
  c.END_ELEMENT = 1;
  t.count = 1;
  c.PERIOD_FIRST = 0;
  c.PERIOD_LAST = 0;
  p.RUN_FLAGS.normal_period = false;
  c.SUPERPERIODS = 1;
  c.COMPRESSION_STATE = 0;
  p.COMPRESSION_STORE.valid = false;
  p.COMPRESSION_STORE.form_end_before = 0;
  RPMOD(p, 0);
  t.type(1) = 1;
  t.subtype(1) = 1;
  c.SEPARATE_PARTICLE = false;
  GETANW_SEEK(p, 50);
  p.ARG_RECORD.ARG_PRESET_COUNT = 0;
  s.step = PARTICLE;
  return 1;
}

void particle(Program& p) {
  BeamState& b = p.BEAM_STATE;
  // A negative mass number becomes 0; a charge of 0, or none, keeps the previous charge state.
  b.mass_number = std::max(a(p, 1), 0.0);
  if (a(p, 2) != 0.0 && a(p, 2) != NO_VALUE) b.charge_state = a(p, 2);
  p.DESIGN_VALUES.mass_number = b.mass_number;
  p.DESIGN_VALUES.charge_state = b.charge_state;
  b.changed_reference_record = b.reference_record;
  GETANW_SEEK(p, 34);
}

void velocity(Program& p) {
  BeamState& b = p.BEAM_STATE;
  DesignValues& d = p.DESIGN_VALUES;
  const double w = a(p, 1);
  double rigidity = 0.0, deviation = 0.0;
  if (b.charge_state != 0.0) {
    // A negative answer is a kinetic energy (−5 gives 5); a positive one is a velocity clamped to
    // 0.00001..99.9999. With charge state 0, SOLTAU is skipped and the velocity stays as it was.
    if (w < 0.0) {
      d.kinetic_energy = -w;
      SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
             b.momentum_per_charge, d.kinetic_energy, deviation, GIVEN_ENERGY, 0);
    } else {
      b.velocity = std::clamp(w, 0.00001, 99.9999);
      SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity, rigidity,
             b.momentum_per_charge, d.kinetic_energy, deviation, GIVEN_VELOCITY, 0);
    }
  }
  d.velocity = b.velocity;
  GETANW_SEEK(p, 33);
}

void emittances(Program& p) {
  BeamState& b = p.BEAM_STATE;
  // Emittances below 1 become 1, so EKEL sees a positive emittance in both planes.
  b.horizontal_emittance = std::max(a(p, 1), 1.0);
  b.vertical_emittance = std::max(a(p, 2), 1.0);
  GETANW_SEEK(p, 3);
}

void ellipse(Program& p) {
  BeamState& b = p.BEAM_STATE;
  b.start_trajectory.fill(0.0);
  for (int k = 1; k <= 6; ++k) b.S(k, 7) = a(p, k) == NO_VALUE ? 0.0 : a(p, k);
  // Widths below 0.001 become 0.001, so EKEL never refuses a plane for a zero width.
  b.S(1, 7) = std::max(b.S(1, 7), 0.001);
  b.S(3, 7) = std::max(b.S(3, 7), 0.001);
  EKEL(p);
  // Ellipse mode makes EKEL_START copy the new moments and start half-widths into the start beam.
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  p.RUN_FLAGS.single_particle = false;
  EKEL_START(p);
  GETANW_SEEK(p, 57);
  ask_element(p);
}

int finish(Program& p, SysdefState& s) {
  s.step = START;
  const float scales[] = {100, 0.01f, 100, 0.01f, 100, 0.01f, 100, 100};
  for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = scales[k - 1];
  MORDS(p, 3, 0);
  return 2;
}

int element(Program& p, SysdefState& s) {
  int count = p.ARG_RECORD.ARG_GIVEN_COUNT;
  // No given arguments: the element held in s.values under s.label is inserted and the dialogue
  // ends.
  if (count == 0) {
    const ElementTemplate& v = s.values;
    INPELE(p, count, s.label.view(), NewElement{v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
    return finish(p, s);
  }
  ArgRecord& r = p.ARG_RECORD;
  int offset = 0;
  s.label.clear();
  // A first argument is either a number, the coupling code, or a label; a label moves the element
  // name from position 3 to 4.
  if ((r.ARG_GIVEN_BITS & 1) != 0) {
    double value = 0.0;
    FixedText<16> text;
    char kind = ' ';
    GETANW_ARG(p, 1, ' ', value, text, kind);
    if (kind == 'D') {
      r.ARG_VALUE[1] = value;  // a number where the label may stand: the coupling code
    } else {
      s.label = r.ARG_TEXT[1];
      offset = 1;
    }
  }
  double ignored = 0.0;
  FixedText<16> name;
  char name_kind = ' ';
  GETANW_ARG(p, offset + 3, 'C', ignored, name, name_kind);
  // A positive result accepts the element and asks for the next; otherwise message 116 is shown
  // and the dialogue ends.
  if (decode_element_answer(p, offset, name_kind == 'S', name, s.label, s.values, count) > 0) {
    ask_element(p);
    return 1;
  }
  show_message(p, 116, {}, 0);
  return finish(p, s);
}

}  // namespace

int SYSDEF(Program& p) {
  SysdefState& s = p.SYSDEF_STATE;
  switch (s.step) {
    case PARTICLE: particle(p); s.step = VELOCITY; return 1;
    case VELOCITY: velocity(p); s.step = EMITTANCES; return 1;
    case EMITTANCES: emittances(p); s.step = ELLIPSE; return 1;
    case ELLIPSE: ellipse(p); s.step = ELEMENTS; return 1;
    case ELEMENTS: return element(p, s);
    default: return start(p, s);
  }
}

}  // namespace tarvo

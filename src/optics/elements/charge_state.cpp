// Changes of the particle along the line: NEUMALADEN_D gives the run a new reference particle,
// NEUMALADEN_S a new beam particle (its change of deviation from the reference goes into dp/p of
// the trajectory), and the stripper (type 33) calls them with its new mass number, charge state
// and energy. A beam current changes with the charge state; the run works on its own copy.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "model/particle_kinematics.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr double SPACE_CHARGE_CONSTANT = 6.46027e-14;
constexpr double u_GeV = 0.931494043;

// The new kinetic energy per u: E > 0 replaces it, E ≤ 0 is added to the energy of the record.
double new_energy(const ParticleRecord& r, double E) { return E > 0.0 ? E : r[PR_ENERGY] * 1e-6 + E; }

ParticleSet changed_species(ParticleSet s, double A, double Q) {
  if (A != 0.0) s.mass_number = A;
  if (Q != 0.0) s.charge_state = Q;
  return s;
}

bool refuse_energy(Program& p) {
  const int i = p.ENGINE_RUN_STATE.current_element;
  engine_message(p, EngineText::EnergyBelowZero, p.ELEMENT_TABLE.label(i).view(), i - 1);
  return false;
}

}  // namespace

bool NEUMALADEN_D(Program& p, double A, double Q, double E) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  ParticleSet s = changed_species(e.reference_species, A, Q);
  const double energy = new_energy(b.changed_reference_record, E);
  if (!(energy > 0.0) || s.charge_state == 0.0) return refuse_energy(p);
  s.energy = energy;
  const double p_old = b.changed_reference_record[PR_MOMENTUM];
  double rigidity = 0.0, momentum = 0.0, deviation = 0.0, T = energy;
  SOLTAU(p, b.changed_reference_record, b.changed_beam_particle_record, s.mass_number, s.charge_state, s.velocity,
         rigidity, momentum, T, deviation, GIVEN_ENERGY, 0);
  e.reference_species = s;
  e.momentum_ratio = p_old / b.changed_reference_record[PR_MOMENTUM];
  if (e.beam_follows_reference) {
    b.changed_beam_particle_record = b.changed_reference_record;
    e.beam_species = s;
  }
  return true;
}

bool NEUMALADEN_S(Program& p, double A, double Q, double E) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  ParticleSet s = changed_species(e.beam_species, A, Q);
  const double energy = new_energy(b.changed_beam_particle_record, E);
  if (!(energy > 0.0) || s.charge_state == 0.0) return refuse_energy(p);
  s.energy = energy;
  const double p_old = b.changed_beam_particle_record[PR_MOMENTUM];
  double rigidity = 0.0, momentum = 0.0, deviation = 0.0, T = energy;
  SOLTAU(p, b.changed_reference_record, b.changed_beam_particle_record, s.mass_number, s.charge_state, s.velocity,
         rigidity, momentum, T, deviation, GIVEN_ENERGY, -1);
  e.beam_species = s;
  e.beam_follows_reference = false;
  e.momentum_ratio = p_old / b.changed_beam_particle_record[PR_MOMENTUM];
  // Only the change of the deviation enters dp/p: what earlier recalculations added stays counted once.
  const double deviation_now = b.changed_beam_particle_record[PR_REL_MOMENTUM];
  e.deviation_change = deviation_now - e.deviation_applied;
  auto& X = b.running_trajectory;
  if (p.CALC_CONTROL.CALCULATION_MODE <= 1) {
    X[5] += e.deviation_change;
    e.deviation_applied = deviation_now;
    e.deviation_change = 0.0;
  }
  if (!(1.0 + X[5] > 0.0)) {
    const int i = e.current_element;
    engine_message(p, EngineText::MomentumDeviation, p.ELEMENT_TABLE.label(i).view(), i - 1);
    return false;
  }
  e.chromatic_factor = std::sqrt(1.0 / (1.0 + X[5]));
  return true;
}

HandlerExit stripper_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  e.slice_count = 1;
  const int s = t.subtype(i);
  if (s == 1) {
    const double q_before = e.reference_species.charge_state;
    const bool follows = e.beam_follows_reference;
    if (!NEUMALADEN_D(p, t.param(i, 6), t.param(i, 7), t.param(i, 5))) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
    // The stripper of the design line strips a cloud's particles too: each one, tracked as the
    // beam particle, takes the new charge state, mass and energy.
    if (!follows && p.CALC_CONTROL.CALCULATION_MODE == 2 && !NEUMALADEN_S(p, t.param(i, 6), t.param(i, 7), t.param(i, 5))) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
    const ParticleRecord& r = b.changed_beam_particle_record;
    const double mq = r[PR_ION_MASS] / r[PR_CHARGE];
    const double up = u_GeV / r[PR_MOMENTUM];
    b.space_charge_factor = SPACE_CHARGE_CONSTANT * mq * mq * up * up * up;
    // The current follows the charge state; each stripper scales the run's copy by its own change.
    if (q_before != 0.0) e.beam_current = e.reference_species.charge_state * e.beam_current / q_before;
  } else if (s == 2 && p.CALC_CONTROL.SEPARATE_PARTICLE) {
    if (!NEUMALADEN_S(p, t.param(i, 6), t.param(i, 7), t.param(i, 5))) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
  }
  return HandlerExit::CommonZeroLength;
}

}  // namespace tarvo

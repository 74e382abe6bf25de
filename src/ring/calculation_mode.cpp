// ELLI, EINZ and PUMA: the switches between ellipse, single-particle and particle-cloud calculation.
#include "ring/calculation_mode.h"

#include "ring/cloud_reference.h"
#include "optics/beam_definition.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "ring/cloud_generator.h"

namespace tarvo {

namespace {

// The steps that ELLI and EINZ share after the mode is set.
void leave_cloud_settings(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  EKEL_START(p);
  p.RUN_FLAGS.output_pair[0] = false;
  p.RUN_FLAGS.output_pair[1] = false;
  c.FIT_RESULT = false;
  // A beam particle that PUMA switched on (not the user) goes with the cloud.
  if (c.SEPARATE_PARTICLE && !c.SEPARATE_PARTICLE_CHOICE) {
    c.SEPARATE_PARTICLE = false;
    p.BEAM_STATE.start_trajectory[5] = 0.0;
  }
}

}  // namespace

int ELLI(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  c.CALCULATION_MODE = 0;
  p.RUN_FLAGS.single_particle = false;
  c.SPACE_CHARGE = p.BEAM_STATE.BEAM_CURRENT != 0.0;
  leave_cloud_settings(p);
  return 0;
}

int EINZ(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  c.CALCULATION_MODE = 1;
  p.RUN_FLAGS.single_particle = true;
  c.SPACE_CHARGE = false;
  leave_cloud_settings(p);
  return 0;
}

int PUMA(Program& p, int turns) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  c.CALCULATION_MODE = 2;
  c.SPACE_CHARGE = false;
  p.RUN_FLAGS.output_pair[0] = false;
  p.RUN_FLAGS.output_pair[1] = false;
  c.FIT_RESULT = false;
  if (!c.SEPARATE_PARTICLE) {
    c.SEPARATE_PARTICLE = true;
    define_separate_particle(p);
    ParticleSet& s = b.SEPARATE_PARTICLE;
    double scratch = 0.0, scratch2 = 0.0;
    if (s.charge_state != 0.0)
      SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity, scratch, scratch2,
             s.energy, b.start_trajectory[5], GIVEN_ENERGY, 1);
  }
  c.CLOUD_STALE = c.CLOUD_STALE || turns != c.CLOUD_CHOICE;
  c.CLOUD_CHOICE = turns;
  if (p.CLOUD_STORE.count <= 0) PUNGEN_WO(p, 0, 1, 123400, 0, 1.0);
  WOLKEN_SOLL(p, 1);
  return 0;
}

}  // namespace tarvo

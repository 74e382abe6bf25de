// SOLTAU, the one kinematics converter: from the mass number, the charge state and one kinematic
// quantity it computes the others and fills a PARTICLE_RECORD.
#pragma once

namespace tarvo {

class Program;
struct ParticleRecord;

// Quantity given to SOLTAU.
enum KinematicsMode : int {
  GIVEN_MOMENTUM = 0,   // momentum per charge in GeV/c
  GIVEN_VELOCITY = 1,   // velocity in percent of c
  GIVEN_RIGIDITY = 2,   // rigidity in T·m
  GIVEN_ENERGY = 3,     // kinetic energy per u in MeV/u
  GIVEN_DEVIATION = 4,  // relative momentum deviation against the reference momentum
};

// Converts the particle (mass number A in u, charge state Q) from the quantity named by `mode` and
// writes the other quantities back (the rigidity last). Bit 0 of `flag` clear: `reference` receives
// the record (its relative changes are zeroed); set: `beam` receives it. The relative changes of
// `beam` against `reference` are refreshed in every call. Leaves the rest energy per charge in
// ELEMENT_AUX and the space-charge factor in BEAM_STATE. Callers guarantee Q ≠ 0.
void SOLTAU(Program& p, ParticleRecord& reference, ParticleRecord& beam, double A, double Q, double& velocity,
            double& rigidity, double& momentum, double& energy, double& deviation, int mode, int flag);

}  // namespace tarvo

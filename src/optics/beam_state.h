// BEAM_STATE: the reference particle, the start beam and the line totals of the optics engine.
// Only the fields that the element table, the preparation pass and the undo journal use are
// declared so far; the optics engine adds its own.
#pragma once

#include <array>

#include "common/one_based.h"
#include "model/constants.h"

namespace tarvo {

// Fields of a PARTICLE_RECORD (13 doubles), written only by SOLTAU.
enum ParticleField : int {
  PR_CHARGE = 2,        // charge state Q
  PR_MASS_NUMBER = 3,   // mass number A in u
  PR_ION_MASS = 4,      // ion mass in u
  PR_BETA = 5,          // velocity as a fraction of c (sign = direction)
  PR_GAMMA = 6,         // 1 + kinetic energy per u in eV / 931494043
  PR_MOMENTUM = 7,      // momentum per charge in GeV/c
  PR_ENERGY = 8,        // kinetic energy per u in eV
  PR_RIGIDITY = 9,      // rigidity in T·m
  PR_REL_MOMENTUM = 11, // relative change of the momentum per charge against the reference record
  PR_REL_CHARGE = 12,   // relative change of the charge state
  PR_REL_MASS = 13,     // relative change of the ion mass
};

struct ParticleRecord {
  OneBased<double, 13> field;
  double& operator[](int k) { return field[static_cast<std::size_t>(k)]; }
  double operator[](int k) const { return field[static_cast<std::size_t>(k)]; }
};

struct BeamState {
  // Start trajectory x, x', y, y', l, dp/p from which every run starts (the cloud transport puts
  // each particle's coordinates here).
  std::array<double, 6> start_trajectory{};
  // 7 × 7 beam matrix S(i, j), column by column: the 6 × 6 second moments of the start beam, the
  // entered ellipse values in column 7 and the start ray of single-particle mode in row 7.
  std::array<double, 49> BEAM_MATRIX{};
  double& S(int i, int j) { return BEAM_MATRIX[static_cast<std::size_t>((i - 1) + 7 * (j - 1))]; }
  double S(int i, int j) const { return BEAM_MATRIX[static_cast<std::size_t>((i - 1) + 7 * (j - 1))]; }

  double horizontal_emittance = 0.0;  // mm·mrad
  double vertical_emittance = 0.0;    // mm·mrad
  double degree_factor = DEGREE;      // degree-to-radian factor π/180
  double first_random = 0.0;          // the number the pass draws when it reseeds the generator (not read)
  double space_charge_factor = 0.0;   // 6.46027e-14 (m/Q)² (u/p)³, written by SOLTAU
  double charge_state = 0.0;          // Q of the reference particle
  double mass_number = 0.0;           // A of the reference particle in u
  double momentum_per_charge = 0.0;   // p/Q of the reference particle in GeV/c (p_ref of SOLTAU)
  double velocity = 0.0;              // velocity of the reference particle in percent of c; sign = direction
  double BEAM_CURRENT = 0.0;          // beam intensity (particle current, command KRAU); 0.0 when there is none
  ParticleRecord reference_record;           // the reference particle
  ParticleRecord beam_particle_record;       // the beam particle when it differs from the reference
  ParticleRecord changed_reference_record;   // working copy changed along the line (pass, engine)
  ParticleRecord changed_beam_particle_record;  // working copy of the beam particle changed along the line
  double DIPOLE_RADIUS = 0.0;  // |radius| in m of the last horizontal dipole the pass met
  double RING_RADIUS = 0.0;    // mean radius of the whole ring in m (pass)
  double LINE_LENGTH = 0.0;    // path length of the line in mm (pass)
  double LINE_BEND = 0.0;      // total bend of the line in degrees, signed (pass)
};

}  // namespace tarvo

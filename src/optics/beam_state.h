// BEAM_STATE: the reference particle, the start beam, the running trajectory and the per-slice
// values of an engine run. Units inside the engine: positions and l in mm, slopes in rad, dp/p a
// fraction, z along the line in mm, times in s, emittances in mm·mrad (a 2x2 block of the beam
// matrix has the determinant ε²·1e-6).
#pragma once

#include <array>

#include "common/one_based.h"
#include "model/constants.h"

namespace tarvo {

// Fields of a PARTICLE_RECORD (13 doubles), written only by SOLTAU.
enum ParticleField : int {
  PR_SPARE = 1,         // carried through unchanged (a cloud particle keeps its value 1 here)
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

// A particle by the four values from which its record is computed.
struct ParticleSet {
  double mass_number = 0.0;   // A in u
  double charge_state = 0.0;  // Q
  double energy = 0.0;        // kinetic energy per u in MeV/u
  double velocity = 0.0;      // percent of c; sign = direction of travel
};

struct BeamState {
  // Start trajectory x, x', y, y', l, dp/p from which every run starts; element 6 is the momentum
  // deviation of the beam particle against the reference. The cloud transport puts each particle here.
  std::array<double, 6> start_trajectory{};
  // The trajectory at the current position of a run; at the end of a full run the trajectory at the
  // end element (engine).
  std::array<double, 6> running_trajectory{};
  // Offset vector D of the current slice, added to the ray after the slice matrix; at the end of a
  // bare run the offset of the whole line: running trajectory − cumulative matrix × start trajectory.
  std::array<double, 6> offset_vector{};
  // 7 × 7 beam matrix S(i, j), column by column: the 6 × 6 second moments of the start beam (EKEL),
  // the entered ellipse values e1..e7 in column 7 and the start ray of single-particle mode in row 7.
  std::array<double, 49> BEAM_MATRIX{};
  double& S(int i, int j) { return BEAM_MATRIX[static_cast<std::size_t>((i - 1) + 7 * (j - 1))]; }
  double S(int i, int j) const { return BEAM_MATRIX[static_cast<std::size_t>((i - 1) + 7 * (j - 1))]; }

  double horizontal_emittance = 0.0;  // mm·mrad; not above 0: EKEL leaves the plane alone
  double vertical_emittance = 0.0;    // mm·mrad
  double correction_lens_distance = 0.0;  // second value of KRAU (particles per bunch), shown in its protocol line
  double degree_factor = DEGREE;      // degree-to-radian factor π/180 (INITB: arccos(0)/90)
  std::array<double, 6> fit_values{};  // chi-square and its companions (fit engine)
  double first_random = 0.0;          // the number the pass draws when it reseeds the generator (not read)
  double BEAM_CURRENT = 0.0;          // entered beam current in µA (space-charge command); engine runs use a copy
  double space_charge_factor = 0.0;   // 6.46027e-14 (m/Q)² (u/p)³, written by SOLTAU and the run set-up
  double slice_length = 0.0;          // mm, length of one slice of the current element (handlers)
  double path_position = 0.0;         // z in mm along the line during a run (engine, TRANS)
  double charge_state = 0.0;          // Q of the reference particle
  double mass_number = 0.0;           // A of the reference particle in u
  double momentum_per_charge = 0.0;   // p/Q of the reference particle in GeV/c (p_ref of SOLTAU)
  double velocity = 0.0;              // velocity of the reference particle in percent of c; sign = direction
  ParticleRecord reference_record;           // the reference particle
  ParticleRecord beam_particle_record;       // the beam particle when it differs from the reference
  ParticleRecord changed_reference_record;   // working copy changed along the line (pass, engine)
  ParticleRecord changed_beam_particle_record;  // working copy of the beam particle changed along the line
  // The beam particle of separate-particle mode as the particle commands define it.
  ParticleSet SEPARATE_PARTICLE;
  std::array<double, 6> start_half_widths{};  // sqrt|S(i,i)| of the start beam (EKEL_START)
  std::array<double, 6> derivative_step_factors{};  // step of the numerical coefficients per start half-width (1.0)
  double slice_flight_time = 0.0;     // s, flight time of one slice (handlers)
  double flight_time = 0.0;           // s, time at the current position during a run
  double start_time = 0.0;            // s, time at the start of the line
  double fixed_generator_time = 0.0;  // s, time of the function generators in time mode 0
  double DIPOLE_RADIUS = 0.0;  // |radius| in m of the last horizontal dipole the pass met
  double RING_RADIUS = 0.0;    // mean radius of the whole ring in m (pass)
  std::array<double, 5> start_dispersion{};  // D, D', Dy, Dy', Dz at the start (EKEL_START, ring code)
  double dispersion_scale = 0.0;      // scale of the start dispersion (0.001 after INITB)
  std::array<double, 2> aperture_search_values{};  // read only by the dynamic-aperture search
  // Orbit invariants of the closed orbit's start point against BEAM_MATRIX, (σ22·x² − 2σ12·x·x' +
  // σ11·x'²)/(σ11σ22 − σ12²): value 1 horizontal, 2 vertical (written by the closed-orbit service).
  std::array<double, 6> orbit_invariants{};
  double LINE_LENGTH = 0.0;    // path length of the line in mm (pass)
  double LINE_BEND = 0.0;      // total bend of the line in degrees, signed (pass)
  // The full ring tunes (horizontal, vertical) of the last periodic solution.
  std::array<double, 2> TUNE_COUNTS{};
  // The whole betatron periods of each plane that the last run of the engine counted from the start
  // of the line, times the number of periods: every return of the cumulative R(1,2) (R(3,4)) from a
  // negative value to one ≥ 0 adds the number of periods.
  std::array<double, 2> TURNS_COUNTED{};
  // Periodic βx, αx, βy, αy of the last periodic solution (β in mm, α the program's alpha).
  std::array<double, 4> PERIODIC_TWISS{};
  // Dipole fringe-field integrals K1 and K2 of the line (command KRND), kept with the system.
  std::array<double, 2> FRINGE_INTEGRALS{0.35, 4.0};
};

}  // namespace tarvo

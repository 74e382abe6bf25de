// KART, KBET, KEMI, KEMI_ACCEPT and TSTD: the particle, its energy and the start beam as the
// beam commands change them.
#include "optics/beam_definition.h"

#include <cmath>
#include <optional>

#include "common/numbers.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "optics/listing_header.h"
#include "optics/beam_transport.h"
#include "optics/matrix_engine.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Own texts of the beam commands (interp/data/own_messages.txt).
constexpr int TEXT_NO_BOUNDARY_RAY = 1060;  // (A) the plane letter

void say_no_change(Program& p) {
  // Text 100 appears only while the input listing is switched on.
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) show_message(p, 100, {}, 0);
}

// Text 112: the protocol line of KART with the values of the particle it changed.
void protocol_particle(Program& p, double mass, double charge) {
  // The third value of text 112 is the separate-particle flag, which tells which particle was
  // changed.
  protocol_formatted(p, message_text(p, 112), {mass, charge, p.CALC_CONTROL.SEPARATE_PARTICLE});
}

// The particle commands compute kinematics only for a particle that has a charge.
bool has_charge(double charge) { return charge != 0.0 && std::isfinite(charge); }

// The beam particle from its kinetic energy; its momentum deviation goes to the start trajectory.
void beam_particle_from_energy(Program& p) {
  BeamState& b = p.BEAM_STATE;
  ParticleSet& s = b.SEPARATE_PARTICLE;
  // A particle without a finite, nonzero charge keeps its stored velocity and deviation.
  if (!has_charge(s.charge_state)) return;
  double scratch_rigidity = 0.0, scratch_momentum = 0.0;
  // Runs in given-energy mode from s.energy. Rigidity and momentum land in scratch variables and
  // are dropped; the deviation goes to start_trajectory[5], the dp/p element.
  SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity, scratch_rigidity,
         scratch_momentum, s.energy, b.start_trajectory[5], GIVEN_ENERGY, 1);
}

}  // namespace

void define_separate_particle(Program& p) {
  BeamState& b = p.BEAM_STATE;
  ParticleSet& s = b.SEPARATE_PARTICLE;
  // An already charged beam particle is left as defined.
  if (has_charge(s.charge_state)) return;
  s.mass_number = b.mass_number;
  s.charge_state = b.charge_state;
  s.velocity = b.velocity;
  // PR_ENERGY is in eV per u, so 11.4e6 becomes 11.4 MeV/u.
  s.energy = b.reference_record[PR_ENERGY] * 1e-6;
}

int KART(Program& p, double mass, double charge) {
  BeamState& b = p.BEAM_STATE;
  const bool beam_particle = p.CALC_CONTROL.SEPARATE_PARTICLE;
  // A and Q refer to whichever particle the flag selects, so the assignments below change that
  // particle directly.
  double& A = beam_particle ? b.SEPARATE_PARTICLE.mass_number : b.mass_number;
  double& Q = beam_particle ? b.SEPARATE_PARTICLE.charge_state : b.charge_state;
  // A negative mass becomes 0 (an electron): −1 gives 0.
  if (mass != NO_VALUE) A = std::fmax(mass, 0.0);
  // A charge of 0 is ignored, so Q keeps its old value.
  if (charge != NO_VALUE && charge != 0.0) Q = charge;

  // The beam-particle path leaves emittance_switch alone and returns before the listing.
  if (beam_particle) {
    protocol_particle(p, A, Q);
    beam_particle_from_energy(p);
    return BEAM_PARTICLE_CHANGED;
  }

  const bool nothing_given = mass == NO_VALUE && charge == NO_VALUE;
  // Set only when neither value was given.
  p.RUN_FLAGS.emittance_switch = nothing_given;
  protocol_particle(p, A, Q);
  // SOLTAU runs in given-velocity mode; the new momentum per charge is kept and rigidity and
  // energy are dropped.
  if (!nothing_given && has_charge(Q)) {
    // The velocity stays; momentum, rigidity and energy follow the new species.
    double scratch_rigidity = 0.0, scratch_energy = 0.0, scratch_deviation = 0.0;
    SOLTAU(p, b.reference_record, b.beam_particle_record, A, Q, b.velocity, scratch_rigidity, b.momentum_per_charge,
           scratch_energy, scratch_deviation, GIVEN_VELOCITY, 0);
  }
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) AKOP(p);
  if (!nothing_given) return REFERENCE_CHANGED;
  say_no_change(p);
  return NOTHING_CHANGED;
}

int KBET(Program& p, double v) {
  // The negated test also turns away NaN.
  if (v == NO_VALUE || !(v <= 100.0)) return NOTHING_CHANGED;
  BeamState& b = p.BEAM_STATE;
  ParticleSet& s = b.SEPARATE_PARTICLE;
  const bool beam_particle = p.CALC_CONTROL.SEPARATE_PARTICLE;
  // The present sign is kept unless v is exactly 0 or 100.
  double direction = b.velocity < 0.0 ? -1.0 : 1.0;
  double scratch_rigidity = 0.0, scratch_momentum = 0.0, scratch_energy = 0.0, scratch_deviation = 0.0;

  if (v == 0.0) {
    direction = 1.0;
  } else if (v == 100.0) {
    direction = -1.0;
  } else if (v > 0.0) {
    if (beam_particle) {
      s.velocity = v;
      if (has_charge(s.charge_state))
        SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity,
               scratch_rigidity, scratch_momentum, s.energy, b.start_trajectory[5], GIVEN_VELOCITY, 1);
    } else {
      b.velocity = v;
      if (has_charge(b.charge_state))
        SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity,
               scratch_rigidity, b.momentum_per_charge, scratch_energy, scratch_deviation, GIVEN_VELOCITY, 0);
    }
  } else {
    // A particle of mass number 0 is an electron: its energy is typed in MeV, not in MeV/u.
    const double A = beam_particle ? s.mass_number : b.mass_number;
    // Dividing by ELECTRON_MASS_U turns the MeV typed for an electron into MeV/u.
    const double energy = A == 0.0 ? -v / ELECTRON_MASS_U : -v;
    if (beam_particle) {
      s.energy = energy;
      beam_particle_from_energy(p);
    } else {
      // SOLTAU reads this energy as input in given-energy mode.
      scratch_energy = energy;
      if (has_charge(b.charge_state))
        SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, b.velocity,
               scratch_rigidity, b.momentum_per_charge, scratch_energy, scratch_deviation, GIVEN_ENERGY, 0);
    }
  }
  // The sign is applied to the reference velocity after any recomputation. For example, v = 100
  // makes a velocity of 40 become −40.
  b.velocity = direction < 0.0 ? -std::fabs(b.velocity) : std::fabs(b.velocity);
  // Text 101 reports the reference velocity and momentum per charge, even when the beam particle
  // was changed.
  protocol_formatted(p, message_text(p, 101), {b.velocity, b.momentum_per_charge});
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) AKOP(p);
  return REFERENCE_CHANGED;
}

namespace {

// The steps that KEMI and KEMI_ACCEPT share: scale the kept planes, report, rebuild the beam.
void scale_emittances(Program& p, bool keep_x, double fx, bool keep_y, double fy) {
  BeamState& b = p.BEAM_STATE;
  if (!keep_x) {
    // Column 7 holds the entered ellipse values. Only a changed plane's entries and emittance are
    // scaled.
    b.S(1, 7) *= fx;
    b.S(2, 7) *= fx;
    b.horizontal_emittance *= fx;
  }
  if (!keep_y) {
    b.S(3, 7) *= fy;
    b.S(4, 7) *= fy;
    b.vertical_emittance *= fy;
  }
  // These flags record which planes stayed unchanged.
  p.RUN_FLAGS.emittance_switch = keep_x;
  p.RUN_FLAGS.emittance_companion = keep_y;
  // A negative emittance is reported as 0.
  const double shown_x = std::fmax(b.horizontal_emittance, 0.0);
  const double shown_y = std::fmax(b.vertical_emittance, 0.0);
  protocol_formatted(p, message_text(p, 95), {shown_x, shown_y});
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) AKOP(p);
  // With both planes kept, the beam is not rebuilt and the follow-up word is not touched.
  if (keep_x && keep_y) {
    say_no_change(p);
    return;
  }
  EKEL(p);
  // EKEL_START runs only in ellipse mode (mode 0).
  if (p.CALC_CONTROL.CALCULATION_MODE == 0) EKEL_START(p);
  p.CALC_CONTROL.FIT_RESULT = false;
  p.RUN_FLAGS.RUN_MODE_WORD = 1;
}

// The emittance of a plane from its 2x2 block of the beam matrix when none is set (1 when the
// block has no positive determinant).
double emittance_of_block(const BeamState& b, int i) {
  // The 2x2 block's determinant is ε²·1e-6. For example, S11 = 4, S22 = 1e-6, S12 = 0 gives det =
  // 4e-6 and ε = 1000·0.002 = 2.
  const double det = b.S(i, i) * b.S(i + 1, i + 1) - b.S(i, i + 1) * b.S(i, i + 1);
  const double e = det > 0.0 ? 1000.0 * std::sqrt(det) : 0.0;
  return e > 0.0 ? e : 1.0;
}

}  // namespace

void KEMI(Program& p, double& ex, double& ey) {
  BeamState& b = p.BEAM_STATE;
  // Missing emittances are filled first, so the ratios below divide by a positive value.
  if (!(b.horizontal_emittance > 0.0)) b.horizontal_emittance = emittance_of_block(b, 1);
  if (!(b.vertical_emittance > 0.0)) b.vertical_emittance = emittance_of_block(b, 3);
  if (ex == NO_VALUE) ex = b.horizontal_emittance;
  if (ey == NO_VALUE) ey = b.vertical_emittance;
  // With a present emittance of 10, ex = 20 changes the plane by fx = 2; ex = 10, or ex ≤ 0, keeps
  // it.
  const bool keep_x = ex == b.horizontal_emittance || !(ex > 0.0);
  const bool keep_y = ey == b.vertical_emittance || !(ey > 0.0);
  scale_emittances(p, keep_x, ex / b.horizontal_emittance, keep_y, ey / b.vertical_emittance);
}

void KEMI_ACCEPT(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  if (c.CALCULATION_MODE != 0) return;
  if (p.RUN_FLAGS.coupling) {
    show_message(p, 74, {}, 0);
    return;
  }
  // The acceptance run starts from the absolute emittances, rebuilt into the beam matrix.
  if (b.horizontal_emittance <= 0.0 || b.vertical_emittance <= 0.0) {
    b.horizontal_emittance = std::fabs(b.horizontal_emittance);
    b.vertical_emittance = std::fabs(b.vertical_emittance);
    EKEL(p);
    EKEL_START(p);
  }
  // Request mode 4 holds only for this MATRIX run and is set back to 0.
  c.REQUEST_MODE = 4;
  MATRIX(p);
  c.REQUEST_MODE = 0;
  const double gx = acceptance_factor(p, 1);
  const double gy = acceptance_factor(p, 2);
  const bool keep_x = gx == NO_VALUE || !(gx > 0.0);
  const bool keep_y = gy == NO_VALUE || !(gy > 0.0);
  // Emittance scales with the square of size, so g = 1.5 multiplies the plane by 2.25.
  scale_emittances(p, keep_x, gx * gx, keep_y, gy * gy);
}

void TSTD(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  ArgRecord& a = p.ARG_RECORD;
  if (c.MATRICES_STALE) MATRIX(p);
  // Results are marked stale only in mode 1.
  c.RESULTS_STALE = c.CALCULATION_MODE == 1;
  // The y code is copied from slot 2 into slot 3, which is where the loop reads it.
  a.ARG_VALUE[3] = a.ARG_VALUE[2];
  a.ARG_TEXT[3] = a.ARG_TEXT[2];
  const Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  for (int i : {1, 3}) {
    // An argument that gives no integer leaves its plane untouched.
    const std::optional<int> m = trunc_to_int(a.ARG_VALUE[i == 1 ? 1 : 3]);
    if (!m) continue;
    if (*m == 0) {
      b.S(7, i) = 0.0;
      b.S(7, i + 1) = 0.0;
    } else if (*m == 1 || *m == 2) {
      // A principal ray: it leaves the line on the axis (1) or parallel to it (2), starting at x ≥ 0.
      const double F = *m == 1 ? 0.001 : 1.0;
      // Row r picks the ray: x plane r = 1 (m = 1) or 2 (m = 2); y plane r = 3 or 4.
      const int r = i + *m - 1;
      double x = -F * C(r, i + 1);
      double slope = F * C(r, i);
      // Flipping both signs keeps the ray but starts it at x ≥ 0.
      if (x < 0.0) {
        x = -x;
        slope = -slope;
      }
      b.S(7, i) = x;
      b.S(7, i + 1) = slope;
    } else if (*m == 3) {
      // The boundary ray needs a positive variance; otherwise it is refused with the plane letter.
      if (!(b.S(i, i) > 0.0)) {
        show_message(p, TEXT_NO_BOUNDARY_RAY, {std::string_view(i == 1 ? "x" : "y")}, 0);
        continue;
      }
      b.S(7, i) = std::sqrt(b.S(i, i));
      // S11 = 4 and S12 = 1 give x = 2 and a slope of 1/4·2 = 0.5.
      b.S(7, i + 1) = b.S(i, i + 1) / b.S(i, i) * b.S(7, i);
    }
  }
  // In mode 1 the start beam is rebuilt so it takes the new ray.
  if (c.CALCULATION_MODE == 1) EKEL_START(p);
}

}  // namespace tarvo

// The commands that define the particle and the start beam: the entered ellipse (KELL), the start
// ray (KTEI), current (KRAU), emittances (KEMI, BLOW), fringe-field integrals
// (KRND), standard rays (TSTD), keeping and restoring the beam (SAVS, LESS), the particle and its
// energy (KART, KBET), the separate particle (PREL, PNUL), the start of the reference trajectory
// (SOLB, ZRUK) and the momentum resolution (AUFL).
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "ring/cloud_reference.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "optics/listing_header.h"
#include "model/constants.h"
#include "optics/beam_definition.h"
#include "ring/beam_store.h"
#include "optics/imaging_evaluation.h"
#include "optics/matrix_engine.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

constexpr int TEXT_NO_VELOCITY = 1061;  // a normalised emittance at velocity 0 (or at c)
constexpr int TEXT_NO_VELOCITY_ABOVE_100 = 2900;  // KBET above 100: what the sign of its value means

// The protocol record and the listing line of the entered ellipse or the start ray: the first
// CALC_DIMENSION values.
void show_entered_values(Program& p, const double (&v)[6]) {
  const int d = p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6;
  std::vector<fio::OutItem> items(v, v + d);
  if (protocol_open(p))
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], "(10X,F12.5,F12.8,F12.5,F12.8,2F12.8)", items);
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) show_items(p, "(1X,F10.4,F10.6,5X,F10.4,F10.6,5X,2F10.7)", items, 0);
}

double given_or(double value, double present) { return value == NO_VALUE ? present : value; }

}  // namespace

int KELL(Program& p) {
  BeamState& b = p.BEAM_STATE;
  const ArgRecord& a = p.ARG_RECORD;
  for (int k = 1; k <= 7; ++k)
    if (a.ARG_VALUE[k] != NO_VALUE) b.S(k, 7) = a.ARG_VALUE[k];
  EKEL(p);
  if (p.CALC_CONTROL.CALCULATION_MODE != 1) {
    EKEL_START(p);
    p.CALC_CONTROL.FIT_RESULT = false;
  }
  show_entered_values(p, {b.S(1, 7), b.S(2, 7), b.S(3, 7), b.S(4, 7), b.S(5, 7), b.S(6, 7)});
  return END_MARK_STALE(p);
}

int KTEI(Program& p) {
  BeamState& b = p.BEAM_STATE;
  const ArgRecord& a = p.ARG_RECORD;
  for (int k = 1; k <= 6; ++k)
    if (a.ARG_VALUE[k] != NO_VALUE) b.S(7, k) = a.ARG_VALUE[k];
  if (p.CALC_CONTROL.CALCULATION_MODE == 1) {
    EKEL_START(p);
    p.CALC_CONTROL.FIT_RESULT = false;
  } else if (!p.RUN_FLAGS.normal_period) {
    // The start dispersion has five components; the sixth coordinate is its reference dp/p.
    for (int k = 1; k <= 5; ++k) b.start_dispersion[static_cast<std::size_t>(k - 1)] = b.S(7, k);
  }
  show_entered_values(p, {b.S(7, 1), b.S(7, 2), b.S(7, 3), b.S(7, 4), b.S(7, 5), b.S(7, 6)});
  return END_MARK_STALE(p);
}

int KRAU(Program& p) {
  BeamState& b = p.BEAM_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const ArgRecord& a = p.ARG_RECORD;
  const double current = given_or(a.ARG_VALUE[1], b.BEAM_CURRENT * 0.001);  // mA
  c.SPACE_CHARGE = c.CALCULATION_MODE == 0 && current != 0.0;
  if (b.BEAM_CURRENT * 0.001 != current) c.RESULTS_STALE = true;
  c.FIT_RESULT = false;
  b.BEAM_CURRENT = current * 1000.0;
  if (a.ARG_VALUE[2] != NO_VALUE) b.correction_lens_distance = a.ARG_VALUE[2];
  protocol_formatted(p, message_text(p, 86), {b.BEAM_CURRENT, b.correction_lens_distance});
  if (c.INPUT_LISTING_SWITCH) tarvo::AKOP(p);
  return END_MARK_STALE(p);
}

int KRND(Program& p) {
  auto& k = p.BEAM_STATE.FRINGE_INTEGRALS;
  const ArgRecord& a = p.ARG_RECORD;
  const double k1 = given_or(a.ARG_VALUE[1], k[0]);
  const double k2 = given_or(a.ARG_VALUE[2], k[1]);
  if (k1 != k[0] || k2 != k[1]) mark_for_recalculation(p.CALC_CONTROL);
  k[0] = k1;
  k[1] = k2;
  protocol_formatted(p, "(1X,2F10.5)", {k1, k2});
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) tarvo::AKOP(p);
  return END_COMMAND(p);
}

int KEMI(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  double e[2] = {a.ARG_VALUE[1], a.ARG_VALUE[2]};
  // A negative value is a normalised emittance: divided by βγ of the reference particle.
  const double beta = std::fabs(p.BEAM_STATE.velocity);
  for (double& v : e) {
    if (!(v < 0.0)) continue;
    if (!(beta > 0.0 && beta < 100.0)) {
      show_message(p, TEXT_NO_VELOCITY, {}, 0);
      return END_COMMAND(p);
    }
    v = -v / (beta / std::sqrt(10000.0 - beta * beta));
  }
  tarvo::KEMI(p, e[0], e[1]);
  return end_by_follow_up(p, p.RUN_FLAGS.RUN_MODE_WORD);
}

int BLOW(Program& p) {
  KEMI_ACCEPT(p);
  return end_by_follow_up(p, p.RUN_FLAGS.RUN_MODE_WORD);
}

int TSTD(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  protocol_formatted(p, "('+',16X,2I6)", {whole(a.ARG_VALUE[1]), whole(a.ARG_VALUE[2])});
  tarvo::TSTD(p);
  return END_COMMAND(p);
}

int SAVS(Program& p) {
  SAVLES(p, 1, p.SAVED_BEAM);
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

int LESS(Program& p) {
  // A store that holds nothing yet is reported by SAVLES itself (text 115).
  if (SAVLES(p, 2, p.SAVED_BEAM) == STORE_DONE) return END_MARK_STALE(p);
  return END_COMMAND(p);
}

int KART(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  return end_by_follow_up(p, tarvo::KART(p, a.ARG_VALUE[1], a.ARG_VALUE[2]));
}

int KBET(Program& p) {
  const double v = p.ARG_RECORD.ARG_VALUE[1];
  // Above 100 the value is no velocity; the routine leaves everything as it is, and the user is
  // told that an energy is typed with a minus sign.
  if (v > 100.0 && v != NO_VALUE) {
    const std::string typed = shortest_text(v);
    show_message(p, TEXT_NO_VELOCITY_ABOVE_100, {std::string_view(typed), std::string_view(typed)}, 0);
  }
  return end_by_follow_up(p, tarvo::KBET(p, v));
}

int PREL(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  c.SEPARATE_PARTICLE = true;
  c.SEPARATE_PARTICLE_CHOICE = true;
  define_separate_particle(p);
  ParticleSet& s = b.SEPARATE_PARTICLE;
  double scratch_rigidity = 0.0, scratch_momentum = 0.0;
  if (s.charge_state != 0.0)
    SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity, scratch_rigidity,
           scratch_momentum, s.energy, b.start_trajectory[5], GIVEN_ENERGY, 1);
  return END_MARK_STALE(p);
}

int PNUL(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.CALCULATION_MODE == 2) return END_COMMAND(p);
  c.SEPARATE_PARTICLE = false;
  c.SEPARATE_PARTICLE_CHOICE = false;
  p.BEAM_STATE.start_trajectory[5] = 0.0;
  return END_MARK_STALE(p);
}

int SOLB(Program& p) {
  BeamState& b = p.BEAM_STATE;
  const ArgRecord& a = p.ARG_RECORD;
  auto& X = b.start_trajectory;
  for (int k = 1; k <= 6; ++k)
    if (a.ARG_VALUE[k] != NO_VALUE) X[static_cast<std::size_t>(k - 1)] = a.ARG_VALUE[k];
  WOLKEN_SOLL(p, 2);
  if (p.CALC_CONTROL.SEPARATE_PARTICLE && a.ARG_VALUE[6] != NO_VALUE) {
    ParticleSet& s = b.SEPARATE_PARTICLE;
    b.beam_particle_record[PR_REL_MOMENTUM] = X[5];
    double scratch_rigidity = 0.0, scratch_momentum = 0.0;
    if (s.charge_state != 0.0)
      SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity,
             scratch_rigidity, scratch_momentum, s.energy, X[5], GIVEN_DEVIATION, 1);
  }
  if (p.CALC_CONTROL.INPUT_LISTING_SWITCH) {
    show_formatted(p, "(1X,F10.4,F10.6,5X,F10.4,F10.6,5X,2F10.7)", {X[0], X[1], X[2], X[3], X[4], X[5]}, 0);
  }
  protocol_formatted(p, "('+',16X,6F17.7)", {X[0], X[1], X[2], X[3], X[4], X[5]});
  return END_MARK_STALE(p);
}

int ZRUK(Program& p) {
  tarvo::ZRUK(p);
  return END_RECALC(p);
}

int AUFL(Program& p) {
  tarvo::AUFL(p);
  return END_MARK_STALE(p);
}

}  // namespace tarvo::commands

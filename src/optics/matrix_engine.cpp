// The run entries of the matrix engine (MATRIX, MATRIX_RUN, MATRIX_TRACK), the run set-up that
// loads the start state, the start-state control MATRIX_SETSTART and the partial run MATRVB.
#include "optics/matrix_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "common/record_bytes.h"
#include "interp/small_utilities.h"
#include "model/field_values.h"
#include "optics/beam_transport.h"
#include "optics/compressed_tracking.h"
#include "optics/element_listing.h"
#include "optics/element_loop.h"
#include "optics/elements/element_handlers.h"
#include "model/engine_messages.h"
#include "optics/matrix_algebra.h"
#include "model/particle_kinematics.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "interp/output_path.h"

namespace tarvo {

namespace {

constexpr double SPACE_CHARGE_CONSTANT = 6.46027e-14;
constexpr double u_GeV = 0.931494043;

bool particle_defined(double charge, double velocity) {
  return charge != 0.0 && velocity != 0.0 && std::fabs(velocity) < 100.0 && std::isfinite(velocity);
}

// Re-applies the sinusoidal strength pattern with the current parameters of its element. The
// settings are no changes of the user and are not recorded for undo.
void apply_pattern(Program& p) {
  const int e = p.CALC_CONTROL.MARKER_ELEMENT;
  if (e < 1 || e > p.ELEMENT_TABLE.count) return;
  const ElementTable& t = p.ELEMENT_TABLE;
  const double A = t.param(e, 4);
  const double B = t.param(e, 6);
  const double k = p.ELEMENT_RECORD2[e].third;
  if (!(k > 0.0)) return;
  UndoSuspension no_undo(p);
  int member = p.ELEMENT_RECORD2[e].component_first;
  for (int guard = 0; member > 0 && member <= MAX_ELEMENTS && guard < MAX_ELEMENTS; ++guard) {
    const double s = p.ELEMENT_RECORD2[member].third;
    ELTESS(p, member, 0.0, A * std::sin(k * s) + B);
    member = p.ELEMENT_RECORD2[member].component_first;
  }
}

// The particle records of the run from the particle definitions: the reference record from the
// reference particle and, in separate-particle mode, the beam-particle record from its set; their
// working copies start equal to them.
void load_particles(Program& p) {
  BeamState& b = p.BEAM_STATE;
  EngineRunState& e = p.ENGINE_RUN_STATE;
  double velocity = b.velocity;
  double rigidity = 0.0, energy = 0.0, deviation = 0.0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, b.mass_number, b.charge_state, velocity, rigidity,
         b.momentum_per_charge, energy, deviation, GIVEN_VELOCITY, 0);
  e.reference_species = ParticleSet{b.mass_number, b.charge_state, energy, b.velocity};
  if (p.CALC_CONTROL.SEPARATE_PARTICLE) {
    ParticleSet& s = b.SEPARATE_PARTICLE;
    double v = s.velocity, brho = 0.0, pq = 0.0, T = 0.0, dev = 0.0;
    SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, v, brho, pq, T, dev,
           GIVEN_VELOCITY, -1);
    s.energy = T;
    e.beam_species = ParticleSet{s.mass_number, s.charge_state, T, s.velocity};
    b.changed_beam_particle_record = b.beam_particle_record;
  } else {
    e.beam_species = e.reference_species;
    b.changed_beam_particle_record = b.reference_record;
  }
  b.changed_reference_record = b.reference_record;
  // Space-charge factor 6.46027e-14 (m/Q)² (u/p)³ of the particle the run follows.
  const ParticleRecord& r = b.changed_beam_particle_record;
  const double mq = r[PR_ION_MASS] / r[PR_CHARGE];
  const double up = u_GeV / r[PR_MOMENTUM];
  b.space_charge_factor = SPACE_CHARGE_CONSTANT * mq * mq * up * up * up;
}

void load_start_state(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  BeamState& b = p.BEAM_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const StartState& s = e.start_state;
  if (s.valid) {
    m.CUMULATIVE_MATRIX = s.FROZEN_MATRIX;
    if (!e.no_beam) m.CURRENT_BEAM = s.FROZEN_BEAM;
    for (int i = 1; i <= 6; ++i) {
      double x = s.FROZEN_OFFSET[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= 6; ++j) x += s.FROZEN_MATRIX(i, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)];
      b.running_trajectory[static_cast<std::size_t>(i - 1)] = x;
    }
    c.UNCOUPLED = s.frozen_uncoupled;
  } else {
    m.CUMULATIVE_MATRIX = Matrix6::identity();
    if (!e.no_beam) m.CURRENT_BEAM = m.START_BEAM;
    b.running_trajectory = b.start_trajectory;
    c.UNCOUPLED = true;
  }
}

}  // namespace

namespace {

// The engine text of a run that cannot start (no particle, dp/p of the start ray at or below −1),
// printed; false when the run can start.
bool run_refused(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const BeamState& b = p.BEAM_STATE;
  if (!particle_defined(b.charge_state, b.velocity)) {
    engine_message(p, EngineText::NoParticle);
    return true;
  }
  if (p.CALC_CONTROL.SEPARATE_PARTICLE &&
      !particle_defined(b.SEPARATE_PARTICLE.charge_state, b.SEPARATE_PARTICLE.velocity)) {
    engine_message(p, EngineText::NoSeparateParticle);
    return true;
  }
  // The start dp/p of the trajectory, as the start state gives it.
  double dp = b.start_trajectory[5];
  if (e.start_state.valid) {
    dp = e.start_state.FROZEN_OFFSET[5];
    for (int j = 1; j <= 6; ++j) dp += e.start_state.FROZEN_MATRIX(6, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)];
  }
  if (!(dp > -1.0)) {
    engine_message(p, EngineText::MomentumDeviation);
    return true;
  }
  return false;
}

}  // namespace

bool run_setup(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  if (run_refused(p)) {
    // A refused run records no point: the caller that asked for the point list finds it empty,
    // not with the count of whatever another user (a library read) left in the buffer.
    if (c.REQUEST_MODE == 3 || c.REQUEST_MODE == 5) set_record_count(p, 0);
    return false;
  }

  // Step 1: flags and run constants.
  e.status = ENGINE_DONE;
  c.EMERGENCY_STOP_ELEMENT = 0;
  c.RESULTS_STALE = e.no_beam;
  c.MATRICES_STALE = false;
  c.CALL_REVERSED = false;
  c.FIELD_INDEX_MODE = false;
  e.linear_only = c.CALC_ORDER < 3;
  e.exact_dipole = p.RUN_FLAGS.EXACT_DIPOLE;
  e.piece = PieceState{};
  apply_pattern(p);
  e.default_field_index = 0.0;
  e.fringe_k1 = b.FRINGE_INTEGRALS[0];
  e.fringe_k2 = b.FRINGE_INTEGRALS[1];
  e.highest_external_matrix = c.COMPRESSION_STATE == 1 ? 1000 : 10;
  e.exact_mask.fill(false);
  e.exact_ends.pending = false;
  e.dp_restore = false;
  e.listing_not_begun = true;
  e.pending_pole_face = 0;
  e.entrance = DipoleEntrance{};
  e.exit = DipoleExit{};
  e.coupling.for_dipole = 0;
  e.coupling.apply_after = 0;
  e.single_element_call = false;
  e.reference_label.clear();
  e.step = 1;
  e.direction = 1;
  e.open_stretches = 0;
  e.particle_warning_given = false;
  e.stretch_warning_given = false;
  e.deviation_change = 0.0;
  e.beam_follows_reference = !c.SEPARATE_PARTICLE;
  e.beam_current = b.BEAM_CURRENT;
  e.momentum_ratio = 1.0;
  e.deviation_applied = 0.0;
  ElementWalk& w = p.ELEMENT_WALK;
  w.WALK_MATRIX_REF_LEVEL = 0;
  if (!e.element_run) {
    for (int d = std::min(w.WALK_DEPTH, WALK_LEVELS); d >= 1; --d) w.WALK_RETURN[d] = 0;
    w.WALK_DEPTH = 0;
  }

  // Step 2: the start state, the turn count from there, and the particles.
  load_start_state(p);
  const StartState& start = e.start_state;
  b.TURNS_COUNTED = start.valid ? start.frozen_turns : std::array<double, 2>{};
  e.r12_negative = start.valid && start.frozen_r12_negative;
  e.r34_negative = start.valid && start.frozen_r34_negative;
  e.last_count_position = 0.0;
  load_particles(p);

  // Step 3: run constants from the start trajectory.
  const auto& X = b.running_trajectory;
  const bool axis = X[0] == 0.0 && X[1] == 0.0 && X[2] == 0.0 && X[3] == 0.0;
  e.chromatic_scaling =
      !e.linear_only && (c.CALC_DIMENSION == 6 || c.SEPARATE_PARTICLE) && (X[5] != 0.0 || p.RUN_FLAGS.STRIPPER2_SEEN);
  e.on_axis = axis && !e.chromatic_scaling && X[5] == 0.0;
  e.chromatic_factor = std::sqrt(1.0 / (1.0 + X[5]));
  c.BARE_RUN = !c.SPACE_CHARGE && c.REQUEST_MODE == 0;
  b.path_position = 0.0;
  b.flight_time = b.start_time;

  // Step 4: what a request mode records.
  if (c.REQUEST_MODE != 0) {
    e.external_matrix_marks.fill(false);
    TRANS(p, -1);
    write_run_header(p);
    set_record_count(p, 0);
  }
  return true;
}

namespace {

int enter(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  if (e.RESUME_STATE > 0) return run_engine(p, EngineStage::LoopHead);
  if (e.RESUME_STATE < 0) return run_engine(p, EngineStage::SliceOutput);
  if (!run_setup(p)) return ENGINE_REFUSED;
  return run_engine(p, EngineStage::Begin);
}

}  // namespace

int MATRIX(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  e.tracking_status = nullptr;
  if (e.RESUME_STATE == RESUME_NEW_RUN) {
    e.element_run = false;
    e.no_beam = false;
    e.tracking = false;
    if (p.CALC_CONTROL.REQUEST_MODE == 2) ZEILIM_SETPAGE(p, 0, 1);
  }
  return enter(p);
}

int MATRIX_RUN(Program& p, int element, int mode) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  e.tracking_status = nullptr;
  CalcControl& c = p.CALC_CONTROL;
  if (e.RESUME_STATE != RESUME_NEW_RUN)
    e.current_element = element - e.step;
  else
    c.START_ELEMENT = element;
  switch (mode) {
    case 1:
      c.RUN_LIMIT = 0;
      c.END_ELEMENT = MAX_ELEMENTS;
      break;
    case 2:
      c.RUN_LIMIT = RUN_LIMIT_NONE;
      c.END_ELEMENT = element;
      break;
    case 3:
      c.RUN_LIMIT = RUN_LIMIT_NONE;
      break;
    default:
      break;
  }
  if (e.RESUME_STATE == RESUME_NEW_RUN) {
    e.element_run = true;
    e.no_beam = false;
    e.tracking = false;
    if (c.REQUEST_MODE == 2) ZEILIM_SETPAGE(p, 0, 1);
  }
  return enter(p);
}

int MATRIX_TRACK(Program& p, [[maybe_unused]] int mode, int& status) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  e.tracking_status = &status;
  if (e.RESUME_STATE == RESUME_NEW_RUN) {
    e.tracking = true;
    e.no_beam = !p.CALC_CONTROL.SPACE_CHARGE;
    e.element_run = false;
    status = 0;
  }
  const int result = enter(p);
  e.tracking_status = nullptr;  // only the call that supplied it is ever told of a loss
  return result;
}

void MATRIX_SETSTART(Program& p, int mode) {
  StartState& s = p.ENGINE_RUN_STATE.start_state;
  switch (mode) {
    case 2:
      s.FROZEN_MATRIX = Matrix6::identity();
      s.valid = false;
      s.saved_valid = false;
      return;
    case 3:
      s.valid = false;
      return;
    case 4:
      s.valid = s.saved_valid;
      return;
    default:
      break;
  }
  const TransferMatrices& m = p.TRANSFER_MATRICES;
  const BeamState& b = p.BEAM_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  const Matrix6& C = m.CUMULATIVE_MATRIX;
  for (int i = 1; i <= 6; ++i) {
    double x = 0.0;
    for (int j = 1; j <= 6; ++j) x += C(i, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)];
    s.FROZEN_OFFSET[static_cast<std::size_t>(i - 1)] = b.running_trajectory[static_cast<std::size_t>(i - 1)] - x;
  }
  s.FROZEN_MATRIX = C;
  bool beam_done = false;
  if (p.RUN_FLAGS.STRAGGLING_SEEN && c.CALCULATION_MODE == 0) {
    // The start beam that C maps onto the beam present here: C⁻¹·S·C⁻ᵀ over the run dimension.
    const int n = c.CALC_DIMENSION;
    Matrix6 W = Matrix6::identity();
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) W(i, j) = C(i, j);
    if (invert_block(W, 6) != 0.0) {
      Matrix6 T, U;
      MATTRN(T, W, n, n);
      MATMAL(U, m.CURRENT_BEAM, T, n, n, n);
      MATMAL(s.FROZEN_BEAM, W, U, n, n, n);
      beam_done = true;
    }
  }
  if (!beam_done) s.FROZEN_BEAM = m.START_BEAM;
  s.valid = true;
  s.saved_valid = true;
  s.frozen_uncoupled = c.UNCOUPLED;
  s.frozen_turns = b.TURNS_COUNTED;
  s.frozen_r12_negative = p.ENGINE_RUN_STATE.r12_negative;
  s.frozen_r34_negative = p.ENGINE_RUN_STATE.r34_negative;
}

void MATRVB(Program& p, int from, int to, int calc_mode, int dimension, int kind) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const int kept_dimension = c.CALC_DIMENSION;
  const int kept_end = c.END_ELEMENT;
  if (dimension > 0) c.CALC_DIMENSION = static_cast<std::int16_t>(dimension);
  const bool mode_changed = c.CALCULATION_MODE != calc_mode;
  const int kept_mode = c.CALCULATION_MODE;
  c.CALCULATION_MODE = calc_mode;
  MATRIX_SETSTART(p, 3);
  if (mode_changed) EKEL_START(p);
  const std::array<double, 6> kept_ray = b.start_trajectory;
  if (from > 2) {
    c.END_ELEMENT = from - 1;
    MATRIX(p);
    b.start_trajectory = b.running_trajectory;
  }
  const int kept_start = c.START_ELEMENT;
  c.START_ELEMENT = from > 0 ? from : 1;
  c.END_ELEMENT = to > 0 ? to : kept_end;
  int status = 0;
  switch (kind) {
    case 1:
      MATRIX(p);
      break;
    case 2:
      MATRIX_TRACK(p, 0, status);
      break;
    case 3:
      MATRIK(p, status);
      break;
    default:
      break;
  }
  c.CALCULATION_MODE = kept_mode;
  MATRIX_SETSTART(p, 4);
  if (mode_changed) EKEL_START(p);
  c.CALC_DIMENSION = static_cast<std::int16_t>(kept_dimension);
  c.START_ELEMENT = kept_start;
  c.END_ELEMENT = kept_end;
  if (from > 2) b.start_trajectory = kept_ray;
  mark_for_recalculation(c);
}

namespace {

// The values in the run's records that a run through a line of drifts, quadrupoles, dipoles and
// control elements neither reads nor writes: the fit's values, the preparation pass's sums of
// the line, the flags the cloud transport and the fit keep, the start state MATRIX_SETSTART
// freezes (read at the run's set-up only, and only while it is valid), and the recent values of
// costly functions (found by their arguments: which ones are held changes nothing computed). A
// state that goes on takes them from the program as it is now.
void take_values_outside_the_run(EngineCheckpoint& to, const EngineCheckpoint& from) {
  to.beam.fit_values = from.beam.fit_values;
  to.beam.DIPOLE_RADIUS = from.beam.DIPOLE_RADIUS;
  to.beam.RING_RADIUS = from.beam.RING_RADIUS;
  to.beam.LINE_LENGTH = from.beam.LINE_LENGTH;
  to.beam.LINE_BEND = from.beam.LINE_BEND;
  to.matrices.FIT_VALUES = from.matrices.FIT_VALUES;
  to.matrices.FIT_WORK_VALUE = from.matrices.FIT_WORK_VALUE;
  to.control.CLOUD_STALE = from.control.CLOUD_STALE;
  to.control.FIT_RESULT = from.control.FIT_RESULT;
  to.time.LINE_LENGTH_SP = from.time.LINE_LENGTH_SP;
  to.engine.gamma_values = from.engine.gamma_values;
  to.engine.time_values = from.engine.time_values;
  to.engine.quadrupole_values = from.engine.quadrupole_values;
  to.engine.bend_values = from.engine.bend_values;
  copy_bytes(to.engine.start_state, from.engine.start_state);
}

// Calls f(record of the program, its part of the state) for each record a state holds.
template <typename P, typename K, typename F>
void each_record(P& p, K& k, F&& f) {
  f(p.ENGINE_RUN_STATE, k.engine);
  f(p.BEAM_STATE, k.beam);
  f(p.TRANSFER_MATRICES, k.matrices);
  f(p.CALC_CONTROL, k.control);
  f(p.RUN_FLAGS, k.flags);
  f(p.TIME_STATE, k.time);
}

void put_state(Program& p, const EngineCheckpoint& k) {
  each_record(p, k, [](auto& record, const auto& kept) { copy_bytes(record, kept); });
}

}  // namespace

void ENGINE_SAVE(const Program& p, EngineCheckpoint& k) {
  each_record(p, k, [](const auto& record, auto& kept) { copy_bytes(kept, record); });
}

void ENGINE_RESUME(Program& p, const EngineCheckpoint& k) {
  auto now = std::make_unique<EngineCheckpoint>();
  ENGINE_SAVE(p, *now);
  auto state = std::make_unique<EngineCheckpoint>();
  copy_bytes(*state, k);
  take_values_outside_the_run(*state, *now);
  put_state(p, *state);
  p.ENGINE_RUN_STATE.RESUME_STATE = RESUME_AT_LOOP_HEAD;
}

bool ENGINE_SAME(const EngineCheckpoint& a, const EngineCheckpoint& b) {
  auto c = std::make_unique<EngineCheckpoint>();
  copy_bytes(*c, b);
  take_values_outside_the_run(*c, a);
  if (a.engine.start_state.valid || b.engine.start_state.valid) copy_bytes(c->engine.start_state, b.engine.start_state);
  // The run limit and the entry word are the caller's; the work matrices and the slice's entries
  // are written before any stage reads them, and so are the planes and the strength of the walk by
  // each element of the kinds that read them.
  c->control.RUN_LIMIT = a.control.RUN_LIMIT;
  c->engine.RESUME_STATE = a.engine.RESUME_STATE;
  c->matrices.WORK_A = a.matrices.WORK_A;
  c->matrices.WORK_B = a.matrices.WORK_B;
  c->matrices.SLICE_ENTRIES = a.matrices.SLICE_ENTRIES;
  c->engine.first_plane = a.engine.first_plane;
  c->engine.second_plane = a.engine.second_plane;
  c->engine.strength = a.engine.strength;
  // Values read only under a flag that neither state has set.
  for (std::size_t k = 0; k < c->engine.exact_end_ray.size(); ++k)
    if (!a.engine.exact_mask[k] && !b.engine.exact_mask[k]) c->engine.exact_end_ray[k] = a.engine.exact_end_ray[k];
  if (!a.engine.dp_restore && !b.engine.dp_restore) c->engine.dp_restore_value = a.engine.dp_restore_value;
  auto now = std::make_unique<EngineCheckpoint>();
  copy_bytes(*now, a);
  clear_padding(*now);
  clear_padding(*c);
  return same_bytes(now->engine, c->engine) && same_bytes(now->beam, c->beam) && same_bytes(now->matrices, c->matrices) &&
         same_bytes(now->control, c->control) && same_bytes(now->flags, c->flags) && same_bytes(now->time, c->time);
}

}  // namespace tarvo

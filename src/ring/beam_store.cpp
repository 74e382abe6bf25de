// SAVLES and ZRUK.
#include "ring/beam_store.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "interp/output_path.h"
#include "model/preparation_pass.h"
#include "ring/cloud_transport.h"
#include "optics/ellipse_helpers.h"
#include "model/engine_messages.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The store record holds 55 values: 1..42 the 7×6 block of the beam matrix, 43 and 44 the
// horizontal and vertical emittance, 45..47 the particle, 48 the beam current, and 50..55 the six
// trajectory coordinates.
constexpr int STORE_VALUES = 55;

double& value(KeptBeam& s, int k) { return s.values[static_cast<std::size_t>(k - 1)]; }
// The block is column-major with seven rows per column: element (i, j) is value 7(j−1)+i, so (1,1)
// is value 1 and (7,6) is value 42, the last of the block.
double& kept_S(KeptBeam& s, int i, int j) { return value(s, 7 * (j - 1) + i); }

bool stale(const CalcControl& c) { return c.RESULTS_STALE || c.MATRICES_STALE; }

// Values 45..48: the particle of the beam (the separate particle, or the reference as given) and
// the beam current.
void keep_particle(const Program& p, KeptBeam& s, const ParticleRecord& reference) {
  const BeamState& b = p.BEAM_STATE;
  if (p.CALC_CONTROL.SEPARATE_PARTICLE) {
    // The energy is kept negated, because restore_particle reads a negative value 45 as an energy.
    value(s, 45) = -b.SEPARATE_PARTICLE.energy;
    value(s, 46) = b.SEPARATE_PARTICLE.mass_number;
    value(s, 47) = b.SEPARATE_PARTICLE.charge_state;
  } else {
    value(s, 45) = -reference[PR_ENERGY] * 1e-6;
    value(s, 46) = reference[PR_MASS_NUMBER];
    value(s, 47) = reference[PR_CHARGE];
  }
  value(s, 48) = b.BEAM_CURRENT;
}

int keep_end_beam(Program& p, KeptBeam& s) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  // Coming from single-particle mode, the ellipse run is always made, after the start values are
  // reloaded for ellipse mode; from ellipse mode it is made only when something is stale.
  const bool was_single = c.CALCULATION_MODE == 1;
  const bool run_first = was_single || stale(c);
  const bool kept_space_charge = c.SPACE_CHARGE;
  c.CALCULATION_MODE = 0;
  p.RUN_FLAGS.single_particle = false;
  // Puts the mode and the single-particle and space-charge flags back as they were found, so a
  // failed run leaves the caller's mode as it was.
  const auto fail = [&]() {
    c.CALCULATION_MODE = was_single ? 1 : 0;
    p.RUN_FLAGS.single_particle = was_single;
    c.SPACE_CHARGE = kept_space_charge;
    EKEL_START(p);
    return static_cast<int>(STORE_FAILED);
  };
  if (was_single) EKEL_START(p);
  if (run_first && MATRIX(p) != ENGINE_DONE) return fail();
  std::array<double, 55> v{};
  // The record is built on the side and assigned to the store only at the end, so a failed run
  // leaves the caller's store as it was.
  KeptBeam fresh{std::vector<double>(v.begin(), v.end()), false, 0.0};
  for (int k = 1; k <= 6; ++k) value(fresh, 49 + k) = b.running_trajectory[static_cast<std::size_t>(k - 1)];
  const Matrix6& M = m.CURRENT_BEAM;
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 6; ++i) kept_S(fresh, i, j) = M(i, j);
  // The emittance is 1000·√det of the 2×2 block, and a determinant below zero from rounding counts
  // as 0 instead of giving NaN: σ11 = 2, σ22 = 0.5e-6 and σ12 = 0 give det 1e-6 and emittance 1.
  const double ex = 1000.0 * std::sqrt(std::max(M(1, 1) * M(2, 2) - M(1, 2) * M(1, 2), 0.0));
  const double ey = 1000.0 * std::sqrt(std::max(M(3, 3) * M(4, 4) - M(3, 4) * M(3, 4), 0.0));
  // The start ray transported to the end: a single-particle run.
  c.CALCULATION_MODE = 1;
  c.SPACE_CHARGE = false;
  EKEL_START(p);
  if (MATRIX(p) != ENGINE_DONE) return fail();
  // The results now held come from the single-particle run, so they stay valid only when that was
  // the caller's mode.
  c.RESULTS_STALE = !was_single;
  // After this run, column 1 of CURRENT_BEAM holds the transported start ray; it becomes row 7 of
  // the kept block.
  for (int j = 1; j <= 6; ++j) kept_S(fresh, 7, j) = m.CURRENT_BEAM(j, 1);
  value(fresh, 43) = ex;
  value(fresh, 44) = ey;
  keep_particle(p, fresh, b.changed_reference_record);
  fresh.filled = true;
  fresh.flight_time = s.flight_time;
  // Back in ellipse mode, the space-charge flag follows the current and the flight time is taken
  // from the beam after the reload; in single-particle mode the store's earlier flight time stays.
  if (!was_single) {
    c.CALCULATION_MODE = 0;
    c.SPACE_CHARGE = b.BEAM_CURRENT != 0.0;
    EKEL_START(p);
    fresh.flight_time = b.flight_time;
  }
  // The new record is padded with zeros to at least the old store's length, so the store never
  // shrinks.
  fresh.values.resize(std::max(s.values.size(), fresh.values.size()), 0.0);
  s = fresh;
  return STORE_DONE;
}

void keep_start_beam(Program& p, KeptBeam& s) {
  BeamState& b = p.BEAM_STATE;
  // Unlike keep_end_beam, no run is made: the start beam is copied as it stands, row 7 included,
  // and values past the 55th are kept.
  s.values.resize(std::max<std::size_t>(s.values.size(), STORE_VALUES), 0.0);
  for (int k = 1; k <= 6; ++k) value(s, 49 + k) = b.start_trajectory[static_cast<std::size_t>(k - 1)];
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 7; ++i) kept_S(s, i, j) = b.S(i, j);
  value(s, 43) = b.horizontal_emittance;
  value(s, 44) = b.vertical_emittance;
  // The particle at the start of the line, where the kept start beam belongs.
  keep_particle(p, s, b.reference_record);
  s.filled = true;
  s.flight_time = b.start_time;
}

void restore_particle(Program& p, KeptBeam& s, bool was_backward) {
  BeamState& b = p.BEAM_STATE;
  const double v45 = value(s, 45), A = value(s, 46), Q = value(s, 47);
  if (Q == 0.0) return;  // the store holds no particle: the present one stays
  double rigidity = 0.0, deviation = 0.0;
  if (!p.CALC_CONTROL.SEPARATE_PARTICLE) {
    b.mass_number = A;
    b.charge_state = Q;
    double energy = -v45;
    // A negative value 45 goes to SOLTAU as the energy −v45; any other value goes as the velocity.
    if (v45 < 0.0) {
      SOLTAU(p, b.reference_record, b.beam_particle_record, A, Q, b.velocity, rigidity, b.momentum_per_charge, energy,
             deviation, GIVEN_ENERGY, 0);
    } else {
      b.velocity = v45;
      SOLTAU(p, b.reference_record, b.beam_particle_record, A, Q, b.velocity, rigidity, b.momentum_per_charge, energy,
             deviation, GIVEN_VELOCITY, 0);
    }
    // Travel backwards is kept in the sign of the velocity, so that sign is set again after
    // SOLTAU.
    if (was_backward) b.velocity = -b.velocity;
    return;
  }
  ParticleSet& sep = b.SEPARATE_PARTICLE;
  sep.mass_number = A;
  sep.charge_state = Q;
  double momentum = 0.0;
  // The momentum deviation that SOLTAU yields is written into the sixth coordinate of the start
  // trajectory.
  if (v45 <= 0.0) {
    sep.energy = -v45;
    SOLTAU(p, b.reference_record, b.beam_particle_record, A, Q, sep.velocity, rigidity, momentum, sep.energy,
           b.start_trajectory[5], GIVEN_ENERGY, -1);
  } else {
    b.beam_particle_record[PR_BETA] = v45 / 100.0;
    sep.velocity = v45;
    SOLTAU(p, b.reference_record, b.beam_particle_record, A, Q, sep.velocity, rigidity, momentum, sep.energy,
           b.start_trajectory[5], GIVEN_VELOCITY, -1);
  }
}

int restore(Program& p, int mode, KeptBeam& s) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  if (!s.filled || s.values.size() < STORE_VALUES) {
    show_message(p, 115, {}, 0);
    return STORE_EMPTY;
  }
  c.FIT_RESULT = false;
  const bool was_backward = b.velocity < 0.0;
  // In cloud mode, the saved cloud 3 becomes cloud 1 and its record 0 becomes the start
  // trajectory; mode 3 reverses nothing here.
  if (c.CALCULATION_MODE == 2) {
    CloudStore& cs = p.CLOUD_STORE;
    c.CLOUD_STALE = true;
    cs.clouds[0] = cs.clouds[2];
    p.CLOUD_COUNTS.start_time = s.flight_time;
    if (!cs.clouds[0].empty()) b.start_trajectory = cs.at(1, 0).x;
    return STORE_DONE;
  }
  if (c.CALCULATION_MODE != 0 && c.CALCULATION_MODE != 1) return STORE_DONE;
  c.RESULTS_STALE = true;
  // Each beam entry is recorded in the undo journal before it is overwritten, and UNDO_CLOSE ends
  // the entry.
  for (int j = 1; j <= 7; ++j)
    for (int i = 1; i <= 7; ++i) UNDO_MERK(p, UNDO_BEAM, i, j);
  UNDO_MERK(p, UNDO_BEAM, 0, 0);
  for (int k = 1; k <= 6; ++k) b.start_trajectory[static_cast<std::size_t>(k - 1)] = value(s, 49 + k);
  for (int j = 1; j <= 6; ++j)
    for (int i = 1; i <= 7; ++i) b.S(i, j) = kept_S(s, i, j);
  if (mode == 3) {
    // Reversal of the direction of travel: a ray X becomes T·X and the beam T·S·T, with
    // T = diag(1, −1, 1, −1, −1, 1). Backwards the slopes x′, y′ and the path-length coordinate l
    // change sign; the positions and dp/p keep theirs, so that the reversed beam run through the
    // reversed line (of matrix T·R⁻¹·T) ends as the start beam did, mirrored by T.
    constexpr std::array<bool, 7> turned{false, true, false, true, true, false, false};  // T(k) = −1, k = 1..6; row 7
    const auto turn = [](double& v, bool t) {
      if (t && v != 0.0) v = -v;  // a zero stays +0
    };
    for (int j = 1; j <= 6; ++j) {
      const bool tj = turned[static_cast<std::size_t>(j - 1)];
      // Element (i, j) changes sign when exactly one of T(i) and T(j) is −1, which gives T·S·T:
      // S(1,2) flips and S(2,4) keeps its sign, while row 7, the kept end ray, flips with T(j)
      // alone.
      for (int i = 1; i <= 7; ++i) turn(b.S(i, j), tj != turned[static_cast<std::size_t>(i - 1)]);
      turn(b.start_trajectory[static_cast<std::size_t>(j - 1)], tj);
    }
  }
  p.RUN_FLAGS.coupling = KOPPTEST(p);
  // Column 7 is not kept in the store; it is rebuilt here from the restored entries after the
  // reversal, so it carries the reversed signs.
  b.S(1, 7) = b.S(1, 1);
  b.S(2, 7) = b.S(2, 1);
  b.S(3, 7) = b.S(3, 3);
  b.S(4, 7) = b.S(4, 3);
  b.S(5, 7) = b.S(5, 5);
  b.S(6, 7) = b.S(6, 6);
  b.S(7, 7) = b.S(5, 6);
  UNDO_CLOSE(p);
  EKEL_START(p);
  b.horizontal_emittance = value(s, 43);
  b.vertical_emittance = value(s, 44);
  b.BEAM_CURRENT = value(s, 48);
  c.SPACE_CHARGE = b.BEAM_CURRENT != 0.0 && c.CALCULATION_MODE == 0;
  restore_particle(p, s, was_backward);
  VARUS(p);
  b.start_time = s.flight_time;
  return STORE_DONE;
}

}  // namespace

int SAVLES(Program& p, int mode, KeptBeam& store) {
  CalcControl& c = p.CALC_CONTROL;
  p.RUN_FLAGS.single_particle = c.CALCULATION_MODE == 1;
  const bool cloud = c.CALCULATION_MODE == 2;
  switch (mode) {
    case 1:
      if (!cloud) return keep_end_beam(p, store);
      if (c.CLOUD_STALE) MATRIX_W(p, c.CLOUD_CHOICE);
      p.CLOUD_STORE.clouds[2] = p.CLOUD_STORE.clouds[1];
      store.flight_time = p.CLOUD_COUNTS.end_time;
      store.filled = true;
      return STORE_DONE;
    case 4:
      if (!cloud) {
        keep_start_beam(p, store);
        return STORE_DONE;
      }
      p.CLOUD_STORE.clouds[2] = p.CLOUD_STORE.clouds[0];
      store.flight_time = p.CLOUD_COUNTS.start_time;
      store.filled = true;
      return STORE_DONE;
    case 2:
    case 3: return restore(p, mode, store);
    default:
      store.filled = true;
      return STORE_DONE;
  }
}

int ZRUK(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  // V0 is the trajectory to be reached at the end, and it is also what give_up restores as the
  // start trajectory.
  const std::array<double, 6> V0 = b.start_trajectory;
  const auto give_up = [&](EngineText text) {
    if (text != EngineText::NoParticle) engine_message(p, text);
    b.start_trajectory = V0;
    mark_for_recalculation(c);
    return 1;
  };
  for (int k = 1;; ++k) {
    if (stale(c) && MATRIX(p) != ENGINE_DONE) return give_up(EngineText::NoParticle);  // the run said why
    const auto& W = b.running_trajectory;
    // Only the four transverse coordinates are tested, against the float limits 0.01 and 1e-5; the
    // test uses the run before this pass's step, and that step is still taken.
    const bool converged = std::fabs(W[0] - V0[0]) <= static_cast<double>(0.01f) &&
                           std::fabs(W[1] - V0[1]) <= static_cast<double>(1e-5f) &&
                           std::fabs(W[2] - V0[2]) <= static_cast<double>(0.01f) &&
                           std::fabs(W[3] - V0[3]) <= static_cast<double>(1e-5f);
    Matrix6 C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    // The offset of the line: the end trajectory less what C makes of the start trajectory.
    std::array<double, 6> Y{};
    for (int i = 1; i <= 6; ++i) {
      double s = W[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= 6; ++j) s -= C(i, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)];
      Y[static_cast<std::size_t>(i - 1)] = s;
    }
    // In four-dimensional calculation, rows and columns 5 and 6 become those of the identity, so
    // N(5) and N(6) come out as V0 less the offset.
    if (c.CALC_DIMENSION == 4) {
      for (int m = 1; m <= 6; ++m)
        for (int q = 5; q <= 6; ++q) C(m, q) = C(q, m) = 0.0;
      C(5, 5) = C(6, 6) = 1.0;
    }
    MKTEST(p, C, 0);
    double det = 0.0;
    std::array<int, 6> L{}, M{};
    // DMINV inverts C in place, so N = C⁻¹·(V0 − Y) is the start ray whose linear image plus the
    // offset lands on V0.
    DMINV(std::span<double>(C.a.data(), 36), 6, det, L, M);
    if (det == 0.0 || !std::isfinite(det)) return give_up(EngineText::BackTraceSingular);
    MKTEST(p, C, 1);
    std::array<double, 6> N{};
    for (int i = 1; i <= 6; ++i) {
      double s = 0.0;
      for (int j = 1; j <= 6; ++j) s += C(i, j) * (V0[static_cast<std::size_t>(j - 1)] - Y[static_cast<std::size_t>(j - 1)]);
      N[static_cast<std::size_t>(i - 1)] = s;
    }
    b.running_trajectory = N;
    b.start_trajectory = N;
    if (converged) break;
    // There are at most eleven passes; marking the results stale makes the next pass run the
    // engine again.
    if (k >= 11) return give_up(EngineText::BackTraceDiverges);
    c.RESULTS_STALE = true;
  }
  mark_for_recalculation(c);
  return 0;
}

}  // namespace tarvo

// The element loop of the matrix engine: the loop head (next element, end test, slicing rules,
// 1/γ² factor, dispatch code and plane pair), the common step that multiplies each slice into the
// cumulative matrix and carries the ray and the beam, the after-element step (turn counting,
// misaligned stretches, run limit), the end of a period and the end of a run.
#include "optics/element_loop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "optics/beam_transport.h"
#include "optics/element_listing.h"
#include "optics/elements/element_handlers.h"
#include "interp/output_path.h"
#include "model/engine_messages.h"
#include "optics/matrix_algebra.h"
#include "optics/transport_maps.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_COMPRESSED_OVERFLOW = 1204;  // the matrix of a compressed line overflows (turn)

enum class Stage { LoopHead, PeriodEnd, ElementEntry, SliceLoop, SliceOutput, AfterElement, EndOfRun, Abort, Return };

constexpr double u_GeV = 0.931494043;

// The flight factors of a particle of rest energy per charge E0 (GeV) whose momentum per charge is
// P·(1 + dp), P that of the reference particle of rest energy per charge E0_ref (both of the
// working records, which strippers change). With βγ = P·(1 + dp)/E0 and β0γ0 = P/E0_ref:
//   1/γ² = 1/(1 + (βγ)²),
//   lag  = 1 − β0/β = ((βγ)² − (β0γ0)²) / (βγ·A0·(βγ·A0 + β0γ0·A)),  A = √(1 + (βγ)²), A0 = √(1 + (β0γ0)²),
// the second written so that a small difference of the velocities keeps its digits. A ray that
// covers the path S where the reference covers L gains l = L − (β0/β)·S = (L − S) + lag·S.
FlightFactors flight_factors_of(double E0, double E0_ref, double P, double dp) {
  if (E0 == 0.0 || E0_ref == 0.0) return {0.0, 0.0};
  const double bg = P * (1.0 + dp) / E0;
  const double bg0 = P / E0_ref;
  const double inv_gamma_sq = 1.0 / (1.0 + bg * bg);
  if (!(bg > 0.0) || !(bg0 > 0.0)) return {inv_gamma_sq, 0.0};
  // βγ − β0γ0, exactly P·dp/E0 for a particle of the reference's species.
  const double dbg = E0 == E0_ref ? P * dp / E0 : P * ((1.0 / E0 - 1.0 / E0_ref) + dp / E0);
  const double A = std::sqrt(1.0 + bg * bg), A0 = std::sqrt(1.0 + bg0 * bg0);
  const double lag = dbg * (bg + bg0) / (bg * A0 * (bg * A0 + bg0 * A));
  return {inv_gamma_sq, lag};
}

// The rest energy per charge of a particle record, GeV (0 without a charge).
double rest_energy_per_charge(const ParticleRecord& r) {
  return r[PR_CHARGE] == 0.0 ? 0.0 : r[PR_ION_MASS] * u_GeV / r[PR_CHARGE];
}

int dimension(const Program& p) { return p.CALC_CONTROL.CALC_DIMENSION == 4 ? 4 : 6; }

bool paired_code(int code) {
  return (code >= 3 && code <= 10) || (code >= 17 && code <= 22) || (code >= 25 && code <= 30) || code == 35 ||
         code == 36;
}

// The flight factors through the run's recent values: the chain of divisions is the longest step
// of the loop head, and dp/p and the particles seldom change from element to element.
FlightFactors loop_flight_factors(Program& p, double dp) {
  if (!(p.BEAM_STATE.velocity > 0.0)) return {0.0, 0.0};
  const ParticleRecord& r = tracked_particle(p);
  const ParticleRecord& ref = p.BEAM_STATE.changed_reference_record;
  const double E0 = rest_energy_per_charge(r), E0_ref = rest_energy_per_charge(ref), P = ref[PR_MOMENTUM];
  const auto& v = recall(p.ENGINE_RUN_STATE.gamma_values, {E0, E0_ref, P, dp}, [&](std::array<double, 2>& f) {
    const FlightFactors ff = flight_factors_of(E0, E0_ref, P, dp);
    f = {ff.inv_gamma_sq, ff.lag};
  });
  return {v[0], v[1]};
}

Stage loop_head(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (e.end_reached) return Stage::PeriodEnd;
  e.current_element += e.step;
  const int i = e.current_element;
  if (i < 1 || i > MAX_ELEMENTS) return Stage::EndOfRun;  // a walk that left the table ends the run
  e.end_reached = p.ELEMENT_WALK.WALK_MATRIX_REF_LEVEL == 0 && i >= c.END_ELEMENT;
  b.slice_length = 0.0;
  b.slice_flight_time = 0.0;
  e.path_lengthening = 0.0;
  const int type = type_at(p, i);
  if (type < 1) return Stage::AfterElement;
  const FlightFactors flight = loop_flight_factors(p, b.running_trajectory[5]);
  e.inv_gamma_sq = flight.inv_gamma_sq;
  e.velocity_lag = flight.lag;

  // Slicing rules. The transport mode is chosen for every element, also in a bare run, so that an
  // element that ends the bare run passes a valid mode to TRANS.
  const int subtype = t.subtype(i);
  e.transport_mode = (subtype > 0 || type == 16) ? 1 : 2;
  if (c.BARE_RUN) {
    e.slice_count = 1;
  } else {
    long long n = std::clamp(subtype, -1000000, 1000000);
    if (c.SPACE_CHARGE || c.REQUEST_MODE == 3) n *= 6;
    if (c.REQUEST_MODE == 6 || c.REQUEST_MODE == 7) n = 1;
    e.slice_count = static_cast<int>(std::max(n, 1LL));
  }
  const int n = dimension(p);
  MATIDN(p.TRANSFER_MATRICES.SLICE_MATRIX, n);
  e.exact_ends.pending = false;
  e.slice_apart = false;
  if (n == 6)
    b.offset_vector = {};
  else
    for (int k = 0; k < n; ++k) b.offset_vector[static_cast<std::size_t>(k)] = 0.0;

  // Dispatch code and plane pair.
  int code = type;
  if (type == 3) {
    const double s = c.CALL_REVERSED ? -t.param(i, 5) : t.param(i, 5);
    code = s > 0.0 ? 4 : 3;
  }
  e.dispatch_code = code;
  e.pair_index = (code - 1) / 2;
  if (paired_code(code)) {
    e.first_plane = (code % 2 == 1) ? 1 : 3;
    e.second_plane = 4 - e.first_plane;
    e.strength = t.param(i, 5);
  }
  const ElementHandler handler = element_handler(code);
  if (handler == nullptr) return Stage::AfterElement;
  switch (handler(p)) {
    case HandlerExit::Common: return Stage::ElementEntry;
    case HandlerExit::CommonZeroSlices:
      e.slice_count = 0;
      [[fallthrough]];
    case HandlerExit::CommonZeroLength:
      b.slice_length = 0.0;
      b.slice_flight_time = 0.0;
      return Stage::ElementEntry;
    case HandlerExit::AfterElement: return Stage::AfterElement;
    case HandlerExit::LoopHead: return Stage::LoopHead;
    case HandlerExit::EndOfRun: return Stage::EndOfRun;
    case HandlerExit::Abort: return Stage::Abort;
    case HandlerExit::LostParticle:
      e.status = ENGINE_PARTICLE_LOST;
      e.RESUME_STATE = RESUME_NEW_RUN;
      return Stage::Return;
  }
  return Stage::AfterElement;
}

bool matrix_finite(const Matrix6& m) {
  for (double v : m.a)
    if (!std::isfinite(v)) return false;
  return true;
}

Stage period_end(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  e.current_element = 1;
  e.turn_offset += c.END_ELEMENT;
  // A line compressed for many turns multiplies its one-turn matrix that often: on an unstable line
  // the product leaves the range of the numbers. The run stops at the turn where it does.
  const TransferMatrices& m = p.TRANSFER_MATRICES;
  if (c.COMPRESSION_STATE == 1 && !(matrix_finite(m.CUMULATIVE_MATRIX) && matrix_finite(m.CURRENT_BEAM))) {
    show_message(p, TEXT_COMPRESSED_OVERFLOW, {e.turn_offset / std::max(c.END_ELEMENT, 1)}, 0);
    e.status = ENGINE_STOPPED;
    return Stage::Abort;
  }
  if (static_cast<long long>(e.turn_offset) > static_cast<long long>(c.PERIOD_COUNT) * c.END_ELEMENT - 1)
    return Stage::EndOfRun;
  e.end_reached = false;
  return Stage::LoopHead;
}

Stage element_entry(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  if (p.CALC_CONTROL.BARE_RUN) {
    b.path_position += e.slice_count * b.slice_length;
    b.flight_time += e.slice_count * b.slice_flight_time;
  }
  p.CALC_CONTROL.LISTING_ELEMENT_NUMBER = e.current_element - 1;
  e.slice_total = std::max(e.slice_count, 1);
  e.slice_index = 0;
  return Stage::SliceLoop;
}

bool offsets_zero(const BeamState& b) {
  std::uint64_t any = 0;
  for (double v : b.offset_vector) any |= std::bit_cast<std::uint64_t>(v);
  return any == 0;  // +0 only: a sum that starts at −0 may end at −0
}

// C := R·C and the ray through one slice; after the last slice the exact end ray. Returns the
// shape of the slice matrix for the beam's step.
SliceShape apply_slice(Program& p, bool last) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  BeamState& b = p.BEAM_STATE;
  const int n = dimension(p);
  const SliceShape shape = e.slice_apart && n == 6 ? apart_shape(m.SLICE_MATRIX, m.SLICE_ENTRIES)
                                                  : slice_shape(m.SLICE_MATRIX, n, m.SLICE_ENTRIES);
  // A six-dimensional slice whose planes stay apart: the products take its entries as read once.
  const bool apart = n == 6 && shape == SliceShape::PlanesApartFinite;
  if (apart)
    multiply_left(m.CUMULATIVE_MATRIX, m.SLICE_MATRIX, m.SLICE_ENTRIES);
  else
    multiply_left(m.CUMULATIVE_MATRIX, m.SLICE_MATRIX, n, shape);
  auto& X = b.running_trajectory;
  if (e.dispatch_code == 32) {
    TRANSTRA(p, X, e.stored_matrix_number, p.CALC_CONTROL.CALC_ORDER);
  } else if (offsets_zero(b) &&
             (apart ? transport_ray(X, m.SLICE_ENTRIES) : transport_ray(X, m.SLICE_MATRIX, n, shape))) {
    // no offsets: the ray keeps its course relative to the axis
  } else {
    const std::array<double, 6> x = X;
    const Matrix6& R = m.SLICE_MATRIX;
    for (int k = 1; k <= n; ++k) {
      const double offset = b.offset_vector[static_cast<std::size_t>(k - 1)];
      // An element that moves the ray (a shift, a turn, an external matrix's offset column) takes
      // it off the axis: the elements after it must follow the ray, not the axis.
      if (offset != 0.0) e.on_axis = false;
      double s = offset;
      for (int j = 1; j <= n; ++j) s += R(k, j) * x[static_cast<std::size_t>(j - 1)];
      X[static_cast<std::size_t>(k - 1)] = s;
    }
  }
  if (!last) return shape;
  for (int k = 0; k < n; ++k)
    if (e.exact_mask[static_cast<std::size_t>(k)]) X[static_cast<std::size_t>(k)] = e.exact_end_ray[static_cast<std::size_t>(k)];
  e.exact_mask.fill(false);
  if (e.dp_restore) {
    X[5] = e.dp_restore_value;
    e.dp_restore = false;
  }
  return shape;
}

// The slice of an exact dipole with its ends: the first slice begins with the entrance end and
// the last ends with the exit end; the inner slices are the body alone.
void slice_with_ends(Program& p, bool first, bool last) {
  ExactDipoleEnds& x = p.ENGINE_RUN_STATE.exact_ends;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  p.ENGINE_RUN_STATE.slice_apart = false;
  if (first) x.body = R;
  exact_dipole_slice(R, x.body, first ? &x.entry : nullptr, last ? &x.exit : nullptr, dimension(p));
  if (last) x.pending = false;
}

bool trajectory_finite(const Program& p) {
  for (double x : p.BEAM_STATE.running_trajectory)
    if (!std::isfinite(x)) return false;
  return true;
}

Stage slice_loop(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  for (;;) {
    e.slice_index += 1;
    if (e.slice_index > e.slice_total) break;
    const bool last = e.slice_index == e.slice_total;
    if (e.exact_ends.pending) slice_with_ends(p, e.slice_index == 1, last);
    const SliceShape shape = apply_slice(p, last);
    if (last && !trajectory_finite(p)) {
      engine_message(p, EngineText::NotFinite, p.ELEMENT_TABLE.label(e.current_element).view(), e.current_element - 1);
      e.status = ENGINE_STOPPED;
      return Stage::Abort;
    }
    if (c.BARE_RUN) continue;
    TRANS(p, e.transport_mode, shape);
    if (c.REQUEST_MODE == 5 && e.turn_offset + e.current_element >= c.RUN_LIMIT) {
      c.RUN_LIMIT = e.turn_offset + e.current_element;
      e.RESUME_STATE = RESUME_IN_SLICE;
      return Stage::Return;
    }
    if (!list_slice(p)) return Stage::EndOfRun;
  }
  if (e.coupling.apply_after == e.current_element) add_exact_magnet_coupling(p);
  if (e.step == 0) {
    e.end_reached = false;
    return Stage::LoopHead;
  }
  return Stage::AfterElement;
}

void count_turns(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  if (b.slice_length == 0.0 || b.path_position < e.last_count_position) return;
  const Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const double superperiods = std::max<int>(p.CALC_CONTROL.SUPERPERIODS, 1);
  if (e.r12_negative && C(1, 2) >= 0.0) b.TURNS_COUNTED[0] += superperiods;
  if (e.r34_negative && C(3, 4) >= 0.0) b.TURNS_COUNTED[1] += superperiods;
  e.r12_negative = C(1, 2) < 0.0;
  e.r34_negative = C(3, 4) < 0.0;
  e.last_count_position = b.path_position;
}

// Closes the misaligned stretches that end at the element just finished: the ray is moved back by
// the misalignment's offset and by the drift its angle made over the stretch.
void close_stretches(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  BeamState& b = p.BEAM_STATE;
  if (e.open_stretches == 0) return;
  // The geometric length of the element: the drift that the misalignment's angle made over it.
  e.stretches[static_cast<std::size_t>(e.open_stretches)].length += e.slice_count * b.slice_length - e.path_lengthening;
  const ElementTable& t = p.ELEMENT_TABLE;
  while (e.open_stretches > 0) {
    MisalignedStretch& top = e.stretches[static_cast<std::size_t>(e.open_stretches)];
    if (p.ELEMENT_WALK.WALK_MATRIX_REF_LEVEL > 0) return;
    if (top.last_element > e.current_element) return;
    const int j = top.misalignment_element;
    const int plane = std::abs(t.type(j)) == 20 ? 3 : 1;
    const double offset = t.param(j, 4);
    const double angle = t.param(j, 5);
    auto& X = b.running_trajectory;
    X[static_cast<std::size_t>(plane - 1)] -= offset + top.length * angle;
    X[static_cast<std::size_t>(plane)] -= angle;
    if (p.CALC_CONTROL.REQUEST_MODE == 3) {
      b.slice_length = 0.0;
      b.slice_flight_time = 0.0;
      TRANS(p, 0);
    }
    const double closed_length = top.length;
    e.open_stretches -= 1;
    if (e.open_stretches == 0) return;
    e.stretches[static_cast<std::size_t>(e.open_stretches)].length += closed_length;
  }
}

Stage after_element(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  count_turns(p);
  close_stretches(p);
  // The envelope plot's split point: the point at the exit of the element it named.
  std::int32_t& split = p.PLOT_SETTINGS.SPLIT_MARK;
  if (split < 0 && e.current_element == -split && (c.REQUEST_MODE == 3 || c.REQUEST_MODE == 5)) split = record_count(p);
  if (e.after_element_hook != nullptr) e.after_element_hook(p);
  const int position = e.current_element + e.turn_offset;
  if (position >= c.RUN_LIMIT) {
    c.RUN_LIMIT = position;
    e.RESUME_STATE = RESUME_AT_LOOP_HEAD;
    return Stage::Return;
  }
  return Stage::LoopHead;
}

// The beam of a bare run at the position reached: R·S0·Rᵀ (ellipse mode) or R·S0 (the rays), and
// the offset of the line D := X − R·X0 over the run dimension.
void form_beam(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  BeamState& b = p.BEAM_STATE;
  const int n = dimension(p);
  const Matrix6& R = m.CUMULATIVE_MATRIX;
  if (p.CALC_CONTROL.CALCULATION_MODE == 0) {
    const Matrix6& S0 = e.start_state.valid ? e.start_state.FROZEN_BEAM : m.START_BEAM;
    MATTRN(m.WORK_A, R, n, n);
    MATMAL(m.WORK_B, S0, m.WORK_A, n, n, n);
    MATMAL(m.CURRENT_BEAM, R, m.WORK_B, n, n, n);
  } else {
    MATMAL(m.CURRENT_BEAM, R, m.START_BEAM, n, n, n);
  }
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s = R(i, j) * b.start_trajectory[static_cast<std::size_t>(j - 1)] + s;
    b.offset_vector[static_cast<std::size_t>(i - 1)] = b.running_trajectory[static_cast<std::size_t>(i - 1)] - s;
  }
}

void end_of_run(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  if (c.BARE_RUN) {
    if (!e.no_beam) form_beam(p);
  } else {
    write_run_closing(p);
  }
  c.RUN_LIMIT = RUN_LIMIT_NONE;
  e.RESUME_STATE = RESUME_NEW_RUN;
}

void abort_run(Program& p) {
  p.CALC_CONTROL.RUN_LIMIT = RUN_LIMIT_NONE;
  p.ENGINE_RUN_STATE.RESUME_STATE = RESUME_NEW_RUN;
}

}  // namespace

// The flight factors of the tracked particle at dp. Its dp/p is its deviation of rigidity from
// the reference particle, so its momentum per charge is that of the reference times (1 + dp/p);
// its velocity follows from that momentum and its own mass and charge.
FlightFactors flight_factors(const Program& p, double dp) {
  if (!(p.BEAM_STATE.velocity > 0.0)) return {0.0, 0.0};
  const ParticleRecord& r = tracked_particle(p);
  const ParticleRecord& ref = p.BEAM_STATE.changed_reference_record;
  return flight_factors_of(rest_energy_per_charge(r), rest_energy_per_charge(ref), ref[PR_MOMENTUM], dp);
}

int run_engine(Program& p, EngineStage start) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  Stage stage = Stage::LoopHead;
  switch (start) {
    case EngineStage::Begin: {
      // The hand-over of the set-up: the start element comes first; a period count or end element
      // of 0 or less ends the run before any element is handled.
      const CalcControl& c = p.CALC_CONTROL;
      e.status = ENGINE_DONE;
      e.current_element = c.START_ELEMENT - e.step;
      e.turn_offset = 0;
      e.end_reached = false;
      stage = (static_cast<long long>(c.PERIOD_COUNT) * c.END_ELEMENT - 1 < 0) ? Stage::EndOfRun : Stage::LoopHead;
      break;
    }
    case EngineStage::LoopHead:
      stage = Stage::LoopHead;
      break;
    case EngineStage::SliceOutput:
      stage = Stage::SliceOutput;
      break;
  }
  for (;;) {
    switch (stage) {
      case Stage::LoopHead: stage = loop_head(p); break;
      case Stage::PeriodEnd: stage = period_end(p); break;
      case Stage::ElementEntry: stage = element_entry(p); break;
      case Stage::SliceLoop: stage = slice_loop(p); break;
      case Stage::SliceOutput:
        stage = list_slice(p) ? Stage::SliceLoop : Stage::EndOfRun;
        break;
      case Stage::AfterElement: stage = after_element(p); break;
      case Stage::EndOfRun:
        end_of_run(p);
        return e.status;
      case Stage::Abort:
        abort_run(p);
        return e.status;
      case Stage::Return: return e.status;
    }
  }
}

}  // namespace tarvo

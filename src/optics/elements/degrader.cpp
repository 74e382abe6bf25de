// Degraders (types 35 horizontal, 36 vertical): a thin absorber. Subtype 1 takes energy from the
// reference and the beam particle alike, subtype 2 from the beam particle only (the trajectory then
// becomes off-momentum); parameter 4 is the new energy (> 0) or the change (≤ 0) in MeV/u. The
// slopes and dp/p scale with the momentum ratio, parameter 5 adds a wedge dp/p per mm of the
// plane's position, and EMMANDA widens the beam by parameters 6 (angles) and 7 (momentum).
#include <cmath>
#include <string_view>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "optics/beam_transport.h"
#include "optics/elements/beam_widening.h"
#include "optics/elements/element_handlers.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr double SPACE_CHARGE_CONSTANT = 6.46027e-14;
constexpr double u_GeV = 0.931494043;

void marker(Program& p, int k) {
  if (p.RUN_FLAGS.trace_level != 1) return;
  const std::string text = " Degr ~" + std::to_string(k) + "~";
  p.units.write_record(COMMAND_WINDOW_UNIT, text);
}

void trace_line(Program& p) {
  if (p.RUN_FLAGS.trace_level != 1) return;
  const int i = p.ENGINE_RUN_STATE.current_element;
  const auto& X = p.BEAM_STATE.running_trajectory;
  const std::string label(p.ELEMENT_TABLE.label(i).view().substr(0, 8));
  show_formatted(p, "(1X,A8,I5,5X,6E12.6)", {std::string_view(label), i - 1, X[0], X[1], X[2], X[3], X[4], X[5]}, 0);
}

}  // namespace

void EMMANDA(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const double a = t.param(i, 6), b = t.param(i, 7);
  switch (p.CALC_CONTROL.CALCULATION_MODE) {
    case 0: widen_beam(p.TRANSFER_MATRICES.CURRENT_BEAM, a, b, true); break;
    case 2: {
      auto& X = p.BEAM_STATE.running_trajectory;
      X[1] += a * static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0));
      X[3] += a * static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0));
      X[5] += b * static_cast<double>(1.0f - 2.0f * RANDOM_(p, 0));
      break;
    }
    default: break;
  }
}

namespace {

// The earlier build's degrader: no particle is recalculated and dp/p is not shifted. The momentum
// ratio that the preparation pass left in parameter 8 scales the slopes of the ray and of the beam
// after the spreads have grown; the cumulative matrix keeps its rows 2 and 4. In dimension 6 the
// wedge adds parameter 5 times the plane's position to dp/p (ray, cumulative matrix and beam).
// The element ends here, without the common element step.
HandlerExit earlier_degrader(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  ENDLNUL(p, true);
  EMMANDA(p);
  const double r = t.param(i, 8);
  auto& X = p.BEAM_STATE.running_trajectory;
  X[1] *= r;
  X[3] *= r;
  Matrix6& S = m.CURRENT_BEAM;
  if (c.CALCULATION_MODE == 0) {
    for (int k : {1, 3}) {
      S(k, k + 1) *= r;
      S(k + 1, k) *= r;
      S(k + 1, k + 1) *= r * r;
    }
  } else if (c.CALCULATION_MODE == 1) {
    S(2, 1) *= r;
    S(4, 1) *= r;
  }
  if (c.CALC_DIMENSION == 4) return HandlerExit::AfterElement;
  const int q = e.first_plane;
  const double w = t.param(i, 5);
  Matrix6& C = m.CUMULATIVE_MATRIX;
  for (int j = 1; j <= 6; ++j) C(6, j) += w * C(q, j);
  X[5] += w * X[static_cast<std::size_t>(q - 1)];
  m.SLICE_MATRIX(6, q) = w;
  if (!c.BARE_RUN) TRANS(p, 1);
  return HandlerExit::AfterElement;
}

}  // namespace

HandlerExit degrader_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  trace_line(p);
  if (p.earlier_build()) return earlier_degrader(p);
  e.slice_count = 1;
  const int subtype = t.subtype(i);
  const double E = t.param(i, 4);
  double r = 1.0;  // a degrader of another subtype recalculates nothing and scales nothing
  if (subtype == 1) {
    marker(p, 1);
    const bool follows = e.beam_follows_reference;
    if (!NEUMALADEN_D(p, 0.0, 0.0, E)) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
    marker(p, 2);
    // Without a beam particle of its own the beam followed the reference already.
    if (!follows && !NEUMALADEN_S(p, 0.0, 0.0, E)) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
    marker(p, 3);
    const ParticleRecord& rec = b.changed_beam_particle_record;
    const double mq = rec[PR_ION_MASS] / rec[PR_CHARGE];
    const double up = u_GeV / rec[PR_MOMENTUM];
    b.space_charge_factor = SPACE_CHARGE_CONSTANT * mq * mq * up * up * up;
    r = e.momentum_ratio;
  } else if (subtype == 2) {
    if (!NEUMALADEN_S(p, 0.0, 0.0, E)) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
    r = e.momentum_ratio;
  }
  marker(p, 4);
  ENDLNUL(p);
  marker(p, 5);
  EMMANDA(p);
  marker(p, 6);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  R(2, 2) = r;
  R(4, 4) = r;
  if (c.CALC_DIMENSION != 4) {
    R(6, 6) = r;
    R(6, e.first_plane) = t.param(i, 5);
    if (c.CALCULATION_MODE == 2 && (subtype == 1 || subtype == 2)) {
      // Cloud mode: the change of the beam particle's deviation arrives through the offset.
      b.offset_vector[5] = e.deviation_change;
      e.deviation_applied += e.deviation_change;
      e.deviation_change = 0.0;
    }
  }
  marker(p, 7);
  return HandlerExit::CommonZeroLength;
}

}  // namespace tarvo

// Degraders (types 35 horizontal, 36 vertical): a thin absorber. Subtype 1 takes energy from the
// reference and the beam particle alike, subtype 2 from the beam particle only (the trajectory then
// becomes off-momentum); parameter 4 is the new energy (> 0) or the change (≤ 0) in MeV/u. In matter
// the stopping force is antiparallel to the velocity: the slopes stay, and each particle loses the
// energy per u that the beam particle loses, so dp/p behind it follows from the particle's own
// momentum after that loss. Parameter 5 adds a wedge dp/p per mm of the plane's position, and
// EMMANDA widens the beam by parameters 6 (angles) and 7 (momentum). The earlier build's degrader
// scales the slopes by the ratio the preparation pass found and changes no particle.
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
constexpr double u_MeV = 931.494043;

// The kinematics of one ion of ion mass m (u) and charge state Q, as the particle records keep it:
// kinetic energy T per u of ion mass (MeV), momentum per charge P (GeV/c), velocity β.
double energy_of_momentum(double P, double m, double Q) {
  const double bg = P * Q / (u_GeV * m);  // βγ
  return (std::sqrt(bg * bg + 1.0) - 1.0) * u_MeV;
}
double momentum_of_energy(double T, double m, double Q) { return std::sqrt((T + 2.0 * u_MeV) * T) * m * 0.001 / Q; }
double beta_of_energy(double T) {
  const double gamma = 1.0 + T / u_MeV;
  return std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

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

// The earlier build's degrader: no particle is recalculated. The ratio of the momenta before and
// after it, as the preparation pass left it in parameter 8 (1 for subtype 2), scales the slopes
// of the trajectory and of the beam but not the cumulative matrix; the beam of a bare run is
// formed here, the spreads widen by one rule, and in six dimensions the wedge gradient goes into
// row 6 and dp/p directly. The element step does not run for it.
HandlerExit earlier_degrader(Program& p) {
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  auto& X = p.BEAM_STATE.running_trajectory;
  trace_line(p);
  const double r = t.param(i, 8);
  X[1] *= r;
  X[3] *= r;
  Matrix6& S = m.CURRENT_BEAM;
  if (c.CALCULATION_MODE == 0) {
    S(1, 2) *= r;
    S(2, 1) = S(1, 2);
    S(3, 4) *= r;
    S(4, 3) = S(3, 4);
    S(2, 2) *= r * r;
    S(4, 4) *= r * r;
  } else if (c.CALCULATION_MODE == 1) {
    S(2, 1) *= r;
    S(4, 1) *= r;
  }
  marker(p, 4);
  form_deferred_beam(p);
  marker(p, 5);
  if (c.CALCULATION_MODE == 0)
    widen_beam_evenly(S, t.param(i, 6), t.param(i, 7));
  else
    EMMANDA(p);
  if (c.CALC_DIMENSION == 4) return HandlerExit::LoopHead;
  marker(p, 6);
  const int k = e.first_plane;
  const double w = t.param(i, 5);
  Matrix6& C = m.CUMULATIVE_MATRIX;
  for (int j = 1; j <= 6; ++j) C(6, j) += w * C(k, j);
  X[5] += w * X[static_cast<std::size_t>(k - 1)];
  m.SLICE_MATRIX(6, k) = w;
  TRANS(p, e.transport_mode);
  marker(p, 7);
  return HandlerExit::LoopHead;
}

// The trajectory's dp/p behind a degrader and its derivative by the dp/p in front (R66). The
// trajectory's particle has the beam particle's species and the momentum per charge P·(1 + δ)
// against the reference's P in front; its energy per u stands by the same excess above the beam
// particle's in front (`beam_in`) and behind (`beam_out`), as both lose the same energy per u. Its
// dp/p behind is taken against the reference behind (`ref_out`): on the beam particle's own
// momentum it is the beam particle's deviation, to the last bit.
struct DegradedMomentum {
  bool stopped = false;  // the particle has no energy left behind the absorber
  double dp = 0.0, R66 = 1.0;
};
DegradedMomentum degraded_momentum(const ParticleRecord& ref_in, const ParticleRecord& ref_out,
                                   const ParticleRecord& beam_in, const ParticleRecord& beam_out, double delta) {
  const double m = beam_in[PR_ION_MASS], Q = beam_in[PR_CHARGE];
  const double P = ref_in[PR_MOMENTUM] * (1.0 + delta);
  const double excess = energy_of_momentum(P, m, Q) - energy_of_momentum(beam_in[PR_MOMENTUM], m, Q);  // MeV/u
  const double T_in = beam_in[PR_ENERGY] * 1e-6 + excess;
  const double T_beam_out = beam_out[PR_ENERGY] * 1e-6;
  const double T_out = T_beam_out + excess;
  DegradedMomentum d;
  if (!(T_out > 0.0) || !(T_in > 0.0)) {
    d.stopped = true;
    return d;
  }
  const double ratio = momentum_of_energy(T_out, m, Q) / momentum_of_energy(T_beam_out, m, Q);
  d.dp = (1.0 + beam_out[PR_REL_MOMENTUM]) * ratio - 1.0;
  // dT = v·dp at both sides: dP_out/dP_in = β_in/β_out.
  d.R66 = ref_in[PR_MOMENTUM] / ref_out[PR_MOMENTUM] * (beta_of_energy(T_in) / beta_of_energy(T_out));
  return d;
}

}  // namespace

HandlerExit degrader_handler(Program& p) {
  if (p.earlier_build()) return earlier_degrader(p);
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  auto& X = b.running_trajectory;
  trace_line(p);
  e.slice_count = 1;
  const int subtype = t.subtype(i);
  const double E = t.param(i, 4);
  // A degrader of another subtype recalculates nothing, and the particles keep their momenta.
  const bool changes = subtype == 1 || subtype == 2;
  const double dp_in = X[5];
  const ParticleRecord ref_in = b.changed_reference_record;
  const ParticleRecord beam_in = b.changed_beam_particle_record;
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
  } else if (subtype == 2) {
    if (!NEUMALADEN_S(p, 0.0, 0.0, E)) {
      e.status = ENGINE_REFUSED;
      return HandlerExit::Abort;
    }
  }
  if (changes) {
    // The degrader gives the trajectory its dp/p itself (below): what the recalculation added is
    // taken back, and the beam particle's deviation counts as given to the trajectory.
    X[5] = dp_in;
    e.deviation_applied = b.changed_beam_particle_record[PR_REL_MOMENTUM];
    e.deviation_change = 0.0;
  }
  marker(p, 4);
  ENDLNUL(p);
  marker(p, 5);
  EMMANDA(p);  // at the momentum in front of the absorber
  marker(p, 6);
  DegradedMomentum d{false, X[5], 1.0};
  if (changes) {
    d = degraded_momentum(ref_in, b.changed_reference_record, beam_in, b.changed_beam_particle_record, X[5]);
    if (d.stopped) {
      if (e.tracking) {
        if (e.tracking_status != nullptr) *e.tracking_status = 1;
        e.status = ENGINE_PARTICLE_LOST;
        return HandlerExit::Abort;
      }
      return refuse_element(p, EngineText::EnergyBelowZero, i);
    }
  }
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  double dp_out = d.dp;
  if (c.CALC_DIMENSION != 4) {
    const int k = e.first_plane;
    const double w = t.param(i, 5);
    R(6, 6) = d.R66;
    R(6, k) = w;
    dp_out += w * X[static_cast<std::size_t>(k - 1)];
    e.exact_end_ray[5] = dp_out;
    e.exact_mask[5] = true;
  } else {
    X[5] = dp_out;  // the element step carries only x, x', y and y' in four dimensions
  }
  if (changes) e.chromatic_factor = std::sqrt(1.0 / (1.0 + dp_out));
  marker(p, 7);
  return HandlerExit::CommonZeroLength;
}

}  // namespace tarvo

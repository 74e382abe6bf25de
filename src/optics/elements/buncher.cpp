// Buncher (type 15): a thin RF gap. Linear map around the trajectory's phase φ = k·z:
// dp/p += R65·z with R65 = s·cos φ, and the transverse kick that goes with it in both planes,
// x' += −R65/(2γ²)·x: the paraxial fields of the gap (E_r = −r/2·∂E_z/∂z, B_θ = r/(2c²)·∂E_z/∂t)
// give the impulse Δp_r = −r·p·R65/(2γ²), which vanishes for β → 1. The trajectory's dp/p behind
// the gap is exact, s·sin(k·z)/k. f = parameter 7 > 0 is the frequency in MHz; f ≤ 0 gives −f RF
// periods over the line length.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "optics/generator_values.h"
#include "program/program.h"

namespace tarvo {

HandlerExit buncher_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  const BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  const double s = t.param(i, 5);
  const double f = t.param(i, 7);
  double k = 0.0;
  if (f > 0.0) {
    k = -(f * 0.0020958450219584913) / std::fabs(b.velocity);
  } else if (f < 0.0) {
    const double line = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
    if (line == 0.0) return refuse_element(p, EngineText::BuncherFrequency, i);
    k = f * 6.2831853072 / line;
  }
  double s_eff = s;
  double beta_t = b.velocity;
  if (c.SEPARATE_PARTICLE) {
    const ParticleSet& q = b.SEPARATE_PARTICLE;
    const double me = ELECTRON_MASS_U;
    s_eff = s * ((b.mass_number - b.charge_state * me) * q.charge_state) /
            ((q.mass_number - q.charge_state * me) * b.charge_state);
    beta_t = q.velocity;
  }
  const int generator = p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(i)];
  if (generator > 0) s_eff = TFUN(p, generator, b.flight_time) * s_eff;
  e.strength = s_eff;
  const auto& X = b.running_trajectory;
  const double z = X[4];
  const double phi = k * z;
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  const double R65 = s_eff * std::cos(phi);
  R(6, 5) = R65;
  const double kick = buncher_kick(R65, beta_t);
  R(2, 1) = kick;
  R(4, 3) = kick;
  c.UNCOUPLED = false;
  e.exact_mask.fill(false);
  e.exact_mask[5] = true;
  // For k = 0 the exact change tends to s·z, the linear entry.
  e.exact_end_ray[5] = (k != 0.0 ? s_eff * std::sin(phi) / k : s_eff * z) + X[5];
  return HandlerExit::CommonZeroSlices;
}

double buncher_kick(double R65, double beta) {
  const double inv_gamma_sq = 1.0 - beta * beta * 0.0001;  // β in % of c
  return -(R65 * 0.5) * inv_gamma_sq;
}

}  // namespace tarvo

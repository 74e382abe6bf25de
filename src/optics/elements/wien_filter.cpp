// Wien filter (type 24): crossed electric and magnetic fields that let the reference particle pass.
// A particle at x meets another electric potential and so runs with another speed: its momentum
// there is p0·(1 + δ + γK·x), its speed v0·(1 + (δ + γK·x)/γ²), and the magnetic force that no
// longer balances the electric one gives x'' + K²·x = −(K/γ)·δ, while it gains on the reference
// l' = (δ + γK·x)/γ². So R16 = −(1 − cos Kl)/(γK), R26 = −sin(Kl)/γ, R51 = sin(Kl)/γ,
// R52 = (1 − cos Kl)/(γK), R56 = sin(Kl)/(K·γ²): the map is symplectic. In y it is a drift. A beam
// particle of another charge state or mass changes its velocity deviation by (its charge change −
// its mass change), which enters as an offset. Strength 0 is a drift.
#include <cmath>

#include "optics/elements/element_handlers.h"
#include "program/program.h"

namespace tarvo {

HandlerExit wien_filter_handler(Program& p) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = e.current_element;
  double K = t.param(i, 5);
  const double L = t.param(i, 4);
  e.strength = K;
  if (K == 0.0) return drift_slices(p, L);
  const double w = c.SEPARATE_PARTICLE ? e.beam_species.velocity : b.velocity;
  const double gamma = 1.0 / std::sqrt(1.0 - w * w * 0.0001);
  const double l = field_slices(p, L, K);
  Matrix6& R = p.TRANSFER_MATRICES.SLICE_MATRIX;
  wien_filter_slice(R, K, l, gamma);
  if (c.CALC_DIMENSION != 4) {
    R(5, 6) = e.inv_gamma_sq * wien_filter_path(K, l);
    if (c.SEPARATE_PARTICLE) {
      const ParticleRecord& r = b.changed_beam_particle_record;
      const double extra = r[PR_REL_CHARGE] - r[PR_REL_MASS];
      b.offset_vector[0] = R(1, 6) * extra;
      b.offset_vector[1] = R(2, 6) * extra;
    }
  }
  c.UNCOUPLED = false;
  return HandlerExit::Common;
}

void wien_filter_slice(Matrix6& R, double K, double l, double gamma) {
  const double phi = K * l;
  const double S = std::sin(phi), C = std::cos(phi);
  R(1, 1) = R(2, 2) = C;
  R(1, 2) = S / K;
  R(2, 1) = -K * S;
  R(3, 4) = l;
  R(1, 6) = -(1.0 - C) / (gamma * K);
  R(2, 6) = -S / gamma;
  R(5, 1) = S / gamma;
  R(5, 2) = (1.0 - C) / (gamma * K);
}

double wien_filter_path(double K, double l) { return std::sin(K * l) / K; }

}  // namespace tarvo

// Tool 25. With a separate particle the nominal particle is recomputed for the design rigidity;
// otherwise the design particle gets the Lorentz factor γt of the ring, the transition energy. A γt
// that cannot be computed, or that is not above 1 (no kinetic energy belongs to it), is refused.
#include "batch/particle_tools.h"

#include <array>
#include <cmath>
#include <string_view>

#include "interp/output_path.h"
#include "model/constants.h"
#include "optics/beam_definition.h"
#include "model/particle_kinematics.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr std::string_view PARTICLE_LINE = "(A,F7.3,F5.1,-6P,F10.4,0P,F10.4,2F10.7)";
constexpr double U_MEV = 931.494043;
constexpr int TEXT_GAMMAT = 2608;

void particle_line(Program& p, std::string_view label, const ParticleRecord& r) {
  show_formatted(p, PARTICLE_LINE,
                 {label, r[PR_MASS_NUMBER], r[PR_CHARGE], r[PR_ENERGY], r[PR_RIGIDITY], r[PR_REL_MOMENTUM]}, 0);
}

}  // namespace

void design_and_transition(Program& p) {
  BeamState& b = p.BEAM_STATE;
  if (p.CALC_CONTROL.SEPARATE_PARTICLE) {
    ParticleSet& s = b.SEPARATE_PARTICLE;
    double rigidity = b.reference_record[PR_RIGIDITY];
    double momentum = 0.0;
    if (s.charge_state != 0.0) {
      SOLTAU(p, b.reference_record, b.beam_particle_record, s.mass_number, s.charge_state, s.velocity, rigidity,
             momentum, s.energy, b.start_trajectory[5], GIVEN_RIGIDITY, 1);
    }
    particle_line(p, " Designteilchen: A,q,E,Brho,dp/p=", b.reference_record);
    particle_line(p, "   Sollteilchen: A,q,E,Brho,dp/p=", b.beam_particle_record);
    return;
  }
  int status = 0;
  CLORB(p, status);
  std::array<double, 20> results{};
  int offset = 0, stable_h = 0, stable_v = 0;
  COSM(p, " ", results, offset, stable_h, stable_v, static_cast<int>(results.size()));
  const double gamma_t = results[11];
  if (gamma_t == NO_VALUE || !std::isfinite(gamma_t) || gamma_t <= 1.0) {
    show_message(p, TEXT_GAMMAT, {}, 0);
    return;
  }
  KBET(p, -(gamma_t - 1.0) * U_MEV);
  particle_line(p, " Designteilchen: A,q,E,Brho,dp/p=", b.reference_record);
}

}  // namespace tarvo

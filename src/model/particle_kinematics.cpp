// SOLTAU: momentum, velocity, rigidity, energy per nucleon and momentum deviation of an ion,
// each from any one of them.
#include "model/particle_kinematics.h"

#include <cmath>

#include "optics/beam_state.h"
#include "program/program.h"

namespace tarvo {

namespace {
constexpr double u_GeV = 0.931494043;          // atomic mass unit in GeV
constexpr double u_MeV = 931.494043;           // atomic mass unit in MeV
constexpr double two_u_MeV = 1862.988086;      // twice the atomic mass unit in MeV
constexpr double u_eV = 931494043.0;           // atomic mass unit in eV
constexpr double me = ELECTRON_MASS_U;         // electron mass in u
constexpr double space_charge_constant = 6.46027e-14;
}  // namespace

void SOLTAU(Program& p, ParticleRecord& reference, ParticleRecord& beam, double A, double Q, double& velocity,
            double& rigidity, double& momentum, double& energy, double& deviation, int mode, int flag) {
  const double p_ref = p.BEAM_STATE.momentum_per_charge;
  const double m = A - Q * me;       // ion mass in u
  const double M = m * u_GeV / Q;    // rest energy per charge in GeV
  double working_rigidity = rigidity;

  double pq = 0.0;  // momentum per charge in GeV/c
  switch (mode) {
    case GIVEN_MOMENTUM: pq = momentum; break;
    case GIVEN_VELOCITY: pq = std::fabs(velocity) * M / std::sqrt(10000.0 - velocity * velocity); break;
    case GIVEN_RIGIDITY: pq = working_rigidity / RIGIDITY_FACTOR; break;
    case GIVEN_ENERGY: pq = std::sqrt((energy + two_u_MeV) * energy) * m * 0.001 / Q; break;
    case GIVEN_DEVIATION: pq = (1.0 + deviation) * p_ref; break;
    default: break;
  }
  if (mode != GIVEN_MOMENTUM) momentum = pq;
  if (mode != GIVEN_VELOCITY) velocity = 100.0 * pq / std::sqrt(M * M + pq * pq);
  if (mode != GIVEN_RIGIDITY) working_rigidity = RIGIDITY_FACTOR * pq;
  if (mode != GIVEN_ENERGY) {
    const double x = pq * Q / (u_GeV * m);
    energy = (std::sqrt(x * x + 1.0) - 1.0) * u_MeV;
  }
  if (mode != GIVEN_DEVIATION) {
    // Read now: a caller that converts the reference particle passes its momentum as `momentum`.
    deviation = pq / p.BEAM_STATE.momentum_per_charge - 1.0;
    if (std::fabs(deviation) < 1e-12) deviation = 0.0;
  }
  const double mq = m / Q;
  const double up = u_GeV / pq;
  p.BEAM_STATE.space_charge_factor = space_charge_constant * mq * mq * up * up * up;

  const bool to_beam = (flag & 1) != 0;
  ParticleRecord r = to_beam ? beam : reference;
  r[PR_MASS_NUMBER] = A;
  r[PR_CHARGE] = Q;
  double m_r = A;
  if (A >= 1.0)
    m_r = A - Q * me;
  else if (A == 0.0)
    m_r = -Q * me;
  r[PR_ION_MASS] = m_r;
  r[PR_RIGIDITY] = working_rigidity;
  const double M_r = m_r * u_GeV / Q;
  auto energy_from_momentum = [&](double pm) {
    const double x = pm * Q / (u_GeV * m_r);
    return (std::sqrt(x * x + 1.0) - 1.0) * u_eV;
  };
  switch (mode) {
    case GIVEN_MOMENTUM:
    case GIVEN_DEVIATION:
      r[PR_MOMENTUM] = pq;
      r[PR_BETA] = pq / std::sqrt(M_r * M_r + pq * pq);
      r[PR_ENERGY] = energy_from_momentum(pq);
      break;
    case GIVEN_VELOCITY:
      r[PR_BETA] = velocity * 0.01;
      r[PR_MOMENTUM] = std::fabs(r[PR_BETA]) * M_r / std::sqrt(1.0 - r[PR_BETA] * r[PR_BETA]);
      r[PR_ENERGY] = energy_from_momentum(r[PR_MOMENTUM]);
      break;
    case GIVEN_RIGIDITY:
      r[PR_ENERGY] = energy * 1e6;
      r[PR_MOMENTUM] = pq;
      r[PR_BETA] = pq / std::sqrt(M_r * M_r + pq * pq);
      break;
    case GIVEN_ENERGY:
      r[PR_ENERGY] = energy * 1e6;
      r[PR_MOMENTUM] = std::sqrt((r[PR_ENERGY] + 2.0 * u_eV) * r[PR_ENERGY]) * m_r * 1e-9 / Q;
      r[PR_BETA] = r[PR_MOMENTUM] / std::sqrt(M_r * M_r + r[PR_MOMENTUM] * r[PR_MOMENTUM]);
      break;
    default:
      break;
  }
  r[PR_GAMMA] = r[PR_ENERGY] / u_eV + 1.0;
  p.ELEMENT_AUX.rest_energy_per_charge = m_r * u_GeV / Q;
  if (to_beam) {
    beam = r;
  } else {
    reference = r;
    reference[PR_REL_MOMENTUM] = 0.0;
    reference[PR_REL_CHARGE] = 0.0;
    reference[PR_REL_MASS] = 0.0;
  }
  beam[PR_REL_CHARGE] = (beam[PR_CHARGE] - reference[PR_CHARGE]) / reference[PR_CHARGE];
  beam[PR_REL_MOMENTUM] = (beam[PR_MOMENTUM] - reference[PR_MOMENTUM]) / reference[PR_MOMENTUM];
  beam[PR_REL_MASS] = (beam[PR_ION_MASS] - reference[PR_ION_MASS]) / reference[PR_ION_MASS];
  rigidity = working_rigidity;
}

}  // namespace tarvo

// RING_STATE: what the ring routines keep between their calls: the compaction coefficients of the
// periodic solution, the remembered tunes of the tune fit, the private store of the ring-parameter
// module and the private store of the momentum scan.
#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include "optics/transfer_matrices.h"

namespace tarvo {

// The ring-parameter module's store (SYNPAR and its two vector forms).
struct RingParameterStore {
  std::int32_t orbit_status = 0;        // status of the closed-orbit search of the last summary or orbit form
  std::array<double, 100> summary{};    // the summary's own RING_VECTOR, slot s at index s − 1
  std::int32_t summary_count = 0;       // count of the periodic solution (12 after a run)
  std::int32_t stable_h = 0, stable_v = 0;  // stability flags of the periodic solution
  std::array<double, 12> eigenvalues{};  // re/im pairs of the four eigenvalues (1..8), their moduli (9..12)
  std::array<std::complex<double>, 16> eigenvectors{};  // MATAN's V, column k at 4·(k − 1)
  Matrix6 matched_beam;                 // MATAN's Σ for the two emittances
  double rigidity = 0.0;                // Bρ in T·m
  double space_charge_limit = 0.0;      // particles at the tune-shift limit 0.25
  double gamma = 1.0;                   // relativistic γ of the last summary
};

// The momentum scan's private store.
struct MomentumScanStore {
  double deviation = 0.0;                 // the running momentum deviation
  std::array<double, 6> start_ray{};      // the start ray before the scan
  std::array<double, 5> start_dispersion{};  // the start dispersion before the scan
  std::int16_t dimension = 4;             // optics dimension before the scan
  std::int32_t orbit_status = 0;          // closed-orbit status of the last point
  std::int32_t stable_h = 0, stable_v = 0;
  std::int32_t point = 0;                 // point counter
  std::int32_t last_slot = 0;             // slot of the last value of the last record (7 + 11·points)
};

struct RingState {
  std::array<double, 6> W{};        // compaction coefficients W1..W6 = R(5, j)/(passes·L) of the periodic solution
  double QHT = 0.0, QVT = 0.0;      // remembered requested tunes of the tune fit (0: never requested)
  RingParameterStore synpar;
  std::array<double, 2> resonance{};  // the last resonance coefficient of RKOF (real, imaginary part)
  double dele = 0.0;                  // its width-like value
  MomentumScanStore scan;
};

}  // namespace tarvo

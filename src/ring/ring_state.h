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
  // Points of the last scan whose tunes were not available because the line is compressed into
  // matrices made at another momentum (state 1), and that momentum (dp/p).
  std::int32_t compressed_points = 0;
  double compressed_deviation = 0.0;
};

// FIXI_STATE: the work record of the fixed-point analysis, shared by its tracking helpers.
struct FixiState {
  int p = 1, q = 2;                      // analysed plane: position and angle coordinate, 1..6
  std::array<float, 6> fixed_point{};    // the last fixed point found
  float u = 0.0f, a = 0.0f;              // click/septum point; a is the septum angle JUMPER starts from
  float septum_copy = 0.0f, angle_copy = 0.0f;  // the last septum position and angle JUMPER used
  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;  // the septum bar's end points
  float half_jump = 0.0f;                // half the jump over the septum (mm)
  double jump = 0.0;                     // jump per turn J (mm)
  double area = 0.0;                     // separatrix area / π (mm·rad)
  float xs = 0.0f;                       // septum position (mm); 0 = no septum
  std::int32_t status = 0;               // status word handed to the tracking
};

// What the particle-set routines keep between calls.
struct ParticleSetState {
  std::int32_t append_position = 0;      // PUNGEN: the slot after the last set it wrote; 0 none yet
  std::int32_t write_position = 1;       // VAZIZA: where its next set begins
  std::int32_t saved_periods = 0;        // VAZIZA: the period count it borrowed last
  std::int32_t periods_per_step = 0;     // VAZIZA: the periods per step of its last call
};

// The saved variables of the fixed-point analysis (FIXI) between its calls.
struct FixiRun {
  bool open = false;                     // a run is open
  bool compressed_by_fixi = false;       // the run compressed the line; its end expands it again
  bool found = false;                    // a fixed point was found
  int N = 1000, M = 1, K = 100;          // turns (and cloud and grid sizes), periods per transformation, turns of arm 2
  std::array<double, 6> saved_start{};   // the start ray when the run began
  std::array<double, 6> reference{};     // the reference start point
  std::array<double, 2> Q0{}, QR{}, qa{};  // linear, resonance and order-2 tunes (h, v)
  std::array<double, 100> summary{};     // the ring summary table (entry s at index s − 1)
  int summary_count = 0;
  std::array<double, 3> DP{};            // the three momentum deviations of action 27
  std::array<float, 3> XJ{}, XPJ{};      // septum position and separatrix angle per deviation
  int action = 0;                        // the armed action 1..37 (0 none)
  bool awaiting_second = false;          // the action waits for its second click
  int diagram = 0;                       // diagram of the first click
  float u2 = 0.0f, a2 = 0.0f;            // the second click
  bool plane_valid = false;              // both axes of the clicked diagram are coordinates 1..6
  float fakt = 0.0f, fakm = 0.0f;        // scale factors of the last scaling
  int n = 0;                             // multipole order of the last scaling
  int j = 0, k = 0;                      // stability flags of the last periodic solution
  bool stampede = false;
  bool append = false;                   // the line generator appends
  int state = 0;                         // the dispatcher's fixed-point state: ISOFIX's last result
};

// DYNAPERT's results of the last set it handled.
struct ApertureResult {
  int stable = 0, unstable = 0;
  double ex = 0.0, ey = 0.0;            // enclosed area / π and the centre's vertical invariant (mm·rad)
};

struct RingState {
  std::array<double, 6> W{};        // compaction coefficients W1..W6 = R(5, j)/(passes·L) of the periodic solution
  double QHT = 0.0, QVT = 0.0;      // remembered requested tunes of the tune fit (0: never requested)
  // The full tunes of the ring before KOMP or MKOMP compressed it (0: not known); the periodic
  // solution of a compressed form takes the tune nearest to them.
  std::array<double, 2> uncompressed_tunes{};
  RingParameterStore synpar;
  std::array<double, 2> resonance{};  // the last resonance coefficient of RKOF (real, imaginary part)
  double dele = 0.0;                  // its width-like value
  MomentumScanStore scan;
  FixiState fixi;
  FixiRun run;
  ParticleSetState sets;
  ApertureResult aperture;
  std::array<double, 4> period_twiss{};  // MYTEIL: βh, ah, βv, av of the last stable evaluation
};

}  // namespace tarvo

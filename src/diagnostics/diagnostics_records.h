// The shared records of beam diagnostics and orbit correction: the kept monitor readings, the
// correction area with its response table, the orbit bumps, and the polygon store of the
// emittance figure and the acceptance. Data only; the routines live beside them in diagnostics/.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"

namespace tarvo {

// What SUFKOP keeps for SUFKAT: the last two readings of one plane and the steerers found.
struct MonitorReadings {
  bool started = false;          // the first SUFKOP of the run has cleared the counters
  int series_plane = 0;          // plane index k (1 or 3) of the readings not yet applied; 0 none
  int last_plane = 0;            // k of the last accepted reading
  int plane_number = 0;          // p = (k + 1)/2, set by the steerer search
  int reading_count = 0;         // monitor slots filled: 1 or 2
  int pending_count = 0;         // readings not yet applied to the start ray: 0, 1 or 2
  bool search_pending = false;   // the steerer search runs at the next SUFKAT
  int iteration = 0;             // re-reads inside the SUFKAT under way (0 outside it)
  int monitor_a = 0, monitor_b = 0;    // elements of the kept readings (A the older)
  double dA = 0, R1A = 0, R2A = 0;     // A: measured − calculated (mm), R(k,k), R(k,k+1) from the line start
  double dB = 0, R1B = 0, R2B = 0;     // the same for B
  int steerer_count = 0;               // steerers found by the last search
  int steerer_1 = 0, steerer_2 = 0;    // the last two found (steerer 2 the later one in line order)
  int code_1 = 0, code_2 = 0;          // fit-variable codes given to them
  int requested_steerer = 0;           // element the search waits for; 0 automatic choice
  double start_correction_a = 0.0;     // last correction of the start position (mm)
  double start_correction_b = 0.0;     // last correction of the start angle (rad)
  double target_angle = 0.0;           // angle target t of the two-monitor fit (rad)
};

inline constexpr int KORMAX = 18;   // correctors of one set-up
inline constexpr int PICKMAX = 18;  // pickups of one set-up

// CORRECTION_DATA: the single-corrector orbit correction (response table KOMA and its prediction).
struct CorrectionData {
  // KOMA(j, 0): calculated position of pickup j at set-up (mm); KOMA(j, k): response of pickup j to
  // corrector k in mm per unit of the corrector's parameter 5.
  std::array<std::array<double, KORMAX + 1>, PICKMAX + 1> KOMA{};
  OneBased<double, KORMAX> DELST;   // test step of corrector k
  OneBased<double, PICKMAX> XI;     // deviation at pickup j, recomputed by every optimum search (mm)
  OneBased<double, PICKMAX> DXI;    // predicted change at pickup j from the kicks since the set-up (mm)
  OneBased<double, KORMAX> OPA;     // optimal kick of corrector k
  OneBased<double, KORMAX> REST;    // residual sum of squares left after that kick (mm²)
  double KOV = 0.0;                 // parameter 5 of the last kicked corrector before its kick
  std::array<double, 6> ORBSAV{};   // start ray saved by a ring set-up
  OneBased<int, KORMAX> KNR;        // elements of the registered correctors
  OneBased<int, PICKMAX> PICK;      // elements of the pickups, in line order
  int KORDA = 0;                    // registered correctors
  int PICKDA = 0;                   // pickups
  int KOPT = 0;                     // position of the corrector used by the last step
  int NV = 0;                       // element of the last kicked corrector; 0 none yet
  double NV_KICK = 0.0;             // the kick of that step, taken back from DXI by an undo
  int COMOD = 0;                    // set-up mode: 0 none, 2 ring, other values line
  int KEB = 0;                      // corrector type of the set-up, 21 or 22
  int PEB = 0;                      // pickup type, KEB + 8
  OneBased<bool, KORMAX> OPAX;      // OPA(k) and REST(k) are current
  double& koma(int j, int k) { return KOMA[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]; }
  double koma(int j, int k) const { return KOMA[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)]; }
};

inline constexpr int BUMP_COUNT = 16;
inline constexpr int BUMP_STEERER_MAX = 64;

struct BumpRecord {
  int ORT = 0;      // element at whose entrance the amplitude is set
  int BMODE = 0;    // 0 undefined; 1 x; 2 x'; 3 both; 4..6 compensating; negative: switched off
  std::array<int, 4> STEERER{1, 1, 1, 1};   // steerers in beam order; 1 = none
  std::array<double, 4> DWERT{};            // fitted contribution per steerer (multipole: Δp5; dipole: extra bend, rad)
  double XORT = 0.0;                        // wanted position at the bump point (mm)
  double XWIN = 0.0;                        // wanted angle at the bump point (rad)
};

// BUMP_TABLE: the 16 bumps and the distinct steerers of all defined bumps.
struct BumpTable {
  OneBased<BumpRecord, BUMP_COUNT> bumps;
  std::array<int, BUMP_STEERER_MAX> BUMP_STEERERS{};  // first-use order
  int steerer_count = 0;                              // entries of BUMP_STEERERS in use
};

// The fit protocol of BUMP between its calls, and the exact-dipole switch its fits put around them.
struct BumpFitState {
  int stage = 0;        // 0 none, 1 set up, 2 registering, 3 ready
  int N = 0;            // bump point: the amplitude is fitted at the exit of table element N
  int mode = 0;         // 1, 2 or 3
  int plane = 1;        // 1 horizontal, 2 vertical
  int start = 2;        // first element of the ring proper
  int k0 = 0;           // first registered steerer
  int position = 0;     // last steerer position given
  std::array<int, 5> rotated{};  // element of steerer position 1..4 in the rotated ring
  bool saved_exact_dipole = false;  // the exact-dipole switch kept by DIPOL_EXAKT_AUS
};

inline constexpr int NODE_POOL = 2048;

// ACCEPTANCE_DATA: the polygon store of the emittance figure and of the acceptance, per plane p
// (1 = x, x'; 2 = y, y') a chain of nodes of one pool.
struct AcceptanceData {
  OneBased<int, 2> VERTEX_COUNT;   // vertices of the plane's polygon (the chain has one node more)
  OneBased<int, 2> FIRST_NODE;     // first node of the plane's chain
  OneBased<int, 2> FIGURE_KIND;    // 1 emittance figure, 2 acceptance
  // Components 1, 2: the vertex at the line entrance; 3, 4: the working position (mm) and angle (rad).
  OneBased<std::array<double, 4>, NODE_POOL> NODE_COORDS;
  OneBased<int, NODE_POOL> NODE_NEXT;  // next node of the chain; 0 none
  OneBased<int, NODE_POOL> NODE_CULPRIT;  // element whose aperture cut this corner; 0 none (acceptance)
  int free_head = 0;                   // first free node of the emittance figure's pool; 0 none left
};

}  // namespace tarvo

// The shared records of beam diagnostics and orbit correction: the kept monitor readings, the
// correction area with its response table, the orbit bumps, and the polygon store of the
// emittance figure and the acceptance. Data only; the routines live beside them in diagnostics/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
  bool readings_refused = false;  // the kept readings fix no start ray; refused until a new reading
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

inline constexpr int CORNER_LAST = 136;  // records 0..136 of the corner-point table
inline constexpr int MISAL_MAX = 31;      // misalignment elements of one plane's polygon

// One record of the alignment study's corner-point table (record 0 only heads the chain).
struct CornerRecord {
  std::array<double, 4> KICK{};  // kicks of x-steerer 1, 2, y-steerer 1, 2 that correct the corner point
  int PLANE = 0;                 // 1 horizontal vertex, 2 vertical vertex
  int SIGNS = 0;                 // bit k−1: the k-th misalignment element of the plane at plus its tolerances
  int NEXT = 0;                  // next vertex of the chain; 0 end
};

// A misalignment element's offset and angle (parameters 4, 5) as the alignment study found them.
struct KeptMisalignment {
  int element = 0;
  double offset = 0.0;  // mm
  double angle = 0.0;   // rad
};

// What the alignment routines keep between their calls.
struct AlignmentState {
  std::array<int, 2> STEERER_1{};  // per plane (x, y) the element of steerer 1; 0 none
  std::array<int, 2> STEERER_2{};  // steerer 2
  // Centre (abscissa, ordinate) of the steerer-polygon diagram that the phase-space window draws.
  std::array<float, 2> POLYGON_DIAGRAM_CENTRE{};
  bool polygon_exact_dipole = false;  // the exact-dipole switch that the polygon's runs put aside
  std::array<int, 2> step{};          // corner point set last in each plane (stepping)
  std::array<int, 2> ordinal{};       // corner points of the plane passed during a step
  int nvar = 0;                       // steerer variables of the corner-point fit, 2 or 4
  int plane = 0;                      // plane of that fit
  std::array<int, 4> el{};            // element of each fit row's variable
  std::array<double, 4> w{};          // its parameter 5 before the fits
  // The misalignments present when the polygon first cleared them (a study or the stepping began);
  // put back when the study ends and by ALIGN −4. Empty when none are held.
  std::vector<KeptMisalignment> kept_misalignments;
  bool misalignments_kept = false;
};

inline constexpr int TWO_OPTICS_MAX = 18;   // steerers and positions of the two-optics correction
inline constexpr int OPTICS_ROWS = 128;     // rows of the optics value table

// The two-optics position correction (CORDULA): the optics table, the registered steerers and
// positions, and what the module keeps between its calls.
struct TwoOpticsCorrection {
  // F1F2[row][k]: k = 1 optics 1, 2 optics 2; rows 1..NQP quadrupoles, NQP + j steerer j.
  std::array<std::array<double, 3>, OPTICS_ROWS + 1> F1F2{};
  std::array<int, OPTICS_ROWS + 1> IQP{};  // elements of the optics quadrupoles
  int NQP = 0;                             // optics quadrupoles
  int NSTE = 0;                            // registered steerers
  int IVON = 0, IBIS = 0;                  // element range of the optics files
  std::array<int, TWO_OPTICS_MAX + 1> STNR{};    // steerer elements (0..18)
  std::array<int, TWO_OPTICS_MAX + 1> STMODE{};  // steerer kind 1..4 (odd: virtual)
  std::array<int, TWO_OPTICS_MAX + 1> PGNR{};    // position monitors
  std::array<int, TWO_OPTICS_MAX + 1> PGMODE{};  // coordinate read there, 1..6
  int CPHASE = 1;                          // registration phase: 1 steerers, 2 positions
  int NPO = 0, NSTX = 0, NSTY = 0;         // positions, horizontal and vertical steerers
  int IPOS = 0, KKOR = 0;                  // last position entered, last steerer previewed
  bool LQPV = false;                       // a position was registered twice (both optics)
  std::string FILE_STEM;                   // label of the first labelled position
  std::array<std::string, 4> OPTIC_FILE;   // 1, 2 the optics macro files, 3 the table name
  std::array<std::array<double, 5>, 5> WSTART{};  // start-ray system, rows and columns 0..4
  std::array<double, 5> VSTART{};
  // RESPONSE[i][j]: change of the reading at position i per unit change of steerer j, as
  // registered (1-based; KOMA holds it too until it is inverted).
  std::array<std::array<double, TWO_OPTICS_MAX + 1>, TWO_OPTICS_MAX + 1> RESPONSE{};
  bool INVERTED = false;  // KOMA holds the (least-squares) inverse of the registered response
};

// The online position-correction workflow (CORNELIA): the grid pair and steerers of the last row
// set-up and the step locks of modes −2..−15 (index = −mode), kept for the whole run.
struct OnlineCorrectionState {
  int CKIND = 0;                  // kind of the row: 9 both planes, 10 horizontal, 11 vertical
  int MONX = 0, MONY = 0;         // the row's grid element and its partner of the other plane
  int STX1 = 0, STX2 = 0, STY1 = 0, STY2 = 0;  // the row's two horizontal and two vertical steerers
  std::array<bool, 16> STEP_LOCK{false, false, true, true, true, false, true, true,
                                 true, true, false, false, false, true, true, true};
};

// CORRECTION_DATA: the single-corrector orbit correction (response table KOMA and its prediction)
// and the corner points of the alignment study.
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
  std::array<CornerRecord, CORNER_LAST + 1> CORNER_RECORDS{};
  int MISAL_COUNT_X = 0;            // misalignment elements of the last horizontal polygon
  int MISAL_COUNT_Y = 0;            // of the last vertical polygon
  AlignmentState alignment;
  TwoOpticsCorrection two_optics;
  OnlineCorrectionState online;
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
  OneBased<int, NODE_POOL> NODE_ELEMENT;  // element whose aperture cut this corner; 0 none (acceptance)
  int free_head = 0;                   // first free node of the emittance figure's pool; 0 none left
};

}  // namespace tarvo

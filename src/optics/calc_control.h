// CALC_CONTROL: the control words of the optics calculation: of the element table, the
// preparation pass, the undo journal and the matrix engine. Each says what it holds and who writes it.
#pragma once

#include <cstdint>

namespace tarvo {

struct CalcControl {
  std::int32_t END_ELEMENT = 0;            // last element of a calculation (the end element); COPY, MOVE, TEIL, LINK ... set it
  std::int32_t START_ELEMENT = 1;          // element at which a run starts; 1 = the line start
  std::int32_t RUN_LIMIT = 1000000000;     // running element count after which a run stops; 10^9 = none
  std::int32_t CLOUD_CHOICE = 0;           // turns of the last PUMA, the cloud transport's mode (> 0 compressed, < 0 not)
  std::int32_t RANDOM_SEED = 1234567;      // start value of the random generator; the pass reseeds with it (command KZUF)
  std::int32_t FIRST_VARIABLE = 1;         // first element that a fit or a block can change; 1 = from the start
  std::int32_t FIT_ROW_COUNT = 0;          // rows of FIT_CONSTRAINTS in use (at most 6); the pass counts them
  bool HIGH_MULTIPOLE = false;             // the pass met a multipole of order 2 or more
  std::int32_t MARKER_ELEMENT = 0;         // type-16 element of subtype 9 that drives the sinusoidal pattern; 0 = none
  bool CALL_REVERSED = false;              // the walk follows a reference with coupling code −1: strengths change sign
  std::int16_t COMPRESSION_STATE = 0;      // 0 none, 1 KOMP, 2 DRAHT, 3 SPARTA, 4 HIGHMAT
  std::int32_t PERIOD_FIRST = 0;           // first element of the normal period; 1 or less: none defined
  std::int32_t PERIOD_LAST = 0;            // last element of the normal period
  std::int16_t SUPERPERIODS = 0;           // the whole machine is this many copies of the line (pass)
  std::int16_t RING_PERIODS = 0;           // normal periods in the whole ring (pass)
  std::int16_t PERIOD_COUNT = 0;           // how often the engine walks the line; the pass raises it to at least 1
  bool RESULTS_STALE = false;              // recalculation flag: the results must be computed again
  bool MATRICES_STALE = false;             // recalculation flag: the line needs a full engine run
  bool CLOUD_STALE = false;                // recalculation flag: the particle cloud must be transported again
  bool FIT_RESULT = false;                 // the fit's derivative matrix belongs to the present rows and variables (fit engine, MATF); changes clear it
  std::int16_t DIAGRAM_KIND = 1;           // current diagram kind 1..8 of the envelope window (aperture kind of mode 0)
  bool DIPOLE_APERTURE_SWITCH = false;     // dipoles show their vertical aperture; the pass turns it off
  std::int32_t APERTURE_PLOT_STATE = 0;    // state word of the aperture plot; the pass resets it
  std::int16_t DATA_VERSION = 0;           // data version of the loaded system (e.g. 503), set by the library reader
  bool SEPARATE_PARTICLE = false;          // the beam particle differs from the reference particle
  bool SEPARATE_PARTICLE_CHOICE = false;   // the separate-particle flag as the user last chose it (command, system load)
  std::int32_t CALCULATION_MODE = 0;       // 0 ellipse, 1 single particle, 2 particle cloud
  std::int16_t CALC_DIMENSION = 4;         // dimension of the transfer matrices, 4 or 6 (DIM4, DIM6)
  std::int16_t ACTIVE_FIT_SET = 1;         // fit set in use, 1 or 2 (FIT1, FIT2)
  // PROT's first argument 1 (kept with the system): value-entry commands, KELE and KSOL list what
  // they stored, and the beam commands print the listing header after a change.
  bool INPUT_LISTING_SWITCH = false;
  // --- words of the matrix engine (DIAGRAM_KIND above is also the engine's listing kind 1..8) ---
  std::int32_t LISTING_FIRST = 0;          // first element (table index) of the request-mode-2 listing; up to 2: from 1
  std::int32_t LISTING_LAST = 0;           // last element of that listing, clamped to the element count
  std::int16_t CALC_ORDER = 4;             // highest order taken into account (also of multipoles); below 3: first order only
  std::int32_t MULTIPOLE_ORDER_WORD = 0;   // |order| of the last MORD command; ring code uses it as a counter
  std::int32_t REQUEST_MODE = 0;           // what a run records besides the matrices (0..7); callers set it and reset it to 0
  std::int32_t TERM_SELECTOR = 0;          // matrix term of diagram kind 8 (listing-mode argument − 800)
  std::int32_t LISTED_FIT_ROWS = 6;        // rows of FIT_CONSTRAINTS that the status printout lists
  std::int32_t RESULT_COUNT = 0;           // values the last ring or scan computation stored in RESULT_BUFFER from value 1 on
  std::int32_t LISTING_ELEMENT_NUMBER = 0; // current element − 1 as listings show it (engine)
  std::int32_t LOSS_ELEMENT = 0;           // 0 slits not tested; −1 armed by the cloud transport; > 0 element that stopped the particle
  std::int32_t BUNCH_NUMBER = 0;           // argument of the bunch command; 0 none
  std::int32_t EMERGENCY_STOP_ELEMENT = 0; // element at which a multipole kick drove |x'| or |y'| above 10 (or NaN); 0 at each run start
  std::int16_t SAVED_PERIOD_COUNT = 0;     // superperiods before the compression (for the expansion)
  std::int16_t COMPRESSED_END = 0;         // last element of the compressed list (KOMP, DRAHT); the library load reads it
  bool FIELD_INDEX_MODE = false;           // dipole parameter 6 is the field index (type-16 subtype ±1); reset at every run set-up and pass
  bool BARE_RUN = false;                   // request mode 0 without space charge: one slice per element, beam formed at the end (engine)
  bool SPACE_CHARGE = false;               // the space-charge term is applied (beam-intensity flag, KRAU; ellipse mode)
  bool UNCOUPLED = false;                  // the cumulative matrix has no x–y coupling (engine, coupling elements)
  bool EXACT_BRANCH = false;               // a dipole ran its exact reference-trajectory branch (dipole handler; the pass clears it)
  std::int16_t CURVE_COUNTER = 0;          // number of the curve a tracking stores next (the separatrix arms count it up)
};

// Sets the three recalculation flags, so that the next calculation runs the engine and the cloud again.
inline void mark_for_recalculation(CalcControl& c) {
  c.RESULTS_STALE = true;
  c.MATRICES_STALE = true;
  c.CLOUD_STALE = true;
}

}  // namespace tarvo

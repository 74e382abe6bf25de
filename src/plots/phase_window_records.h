// The records of the phase-space window apart from its routines, so that `Program` can hold them:
// the per-window flags that the window setting writes, the explicit ranges and centres of the
// diagrams, the frame's memory of the last frame, the state of the coefficient displays and the
// work values of the sub-plots that outlive a call.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"

namespace tarvo {

class Program;

// COEFF_DISPLAY: the pages and square states of the second- and third-order coefficient displays,
// shared by their drawings and their click and hover handling; nothing resets it during a run.
struct CoeffDisplay {
  std::int32_t t_page = 1;          // output coordinate i of the T display, 1..5
  std::int32_t u_page = 2;          // page of the U display, 2..9; row i = u_page / 2
  std::int32_t u_first_j = 1;       // first outer index l of the U page: 1 even, 5 odd
  std::int32_t u_last_j = 4;        // last outer index l: 4 even, 6 odd
  std::int32_t u_code_offset = 0;   // triples before the page: 0 even, 20 odd
  std::int32_t u_row_base = 12;     // layout row r = u_row_base − 1 − INT(cy): 12 even, 22 odd
  std::int32_t readout_code = 0;    // layout code of the cell the read-out strip shows last
  OneBased<std::int32_t, 21> t_kind{};  // state of each T square as drawn: 13 zero, 1 off, 5 active
  OneBased<std::int32_t, 56> u_kind{};  // the same for the U squares
  CoeffDisplay() {
    t_kind.fill(13);
    u_kind.fill(13);
  }
};

// PHASE_FRAME_MEMORY: what the phase-space frame drew last, to tell whether the next picture fits.
struct PhaseFrameMemory {
  std::int32_t window_count = 0;
  OneBased<std::array<std::int32_t, 2>, 8> coord{};  // abscissa and ordinate code per window
  OneBased<bool, 8> density{};                      // density flag per window
  OneBased<std::array<float, 4>, 8> ranges{};       // PHASE_WINDOW_RANGES per window
  OneBased<float, 9> half_range{};                  // coordinate half-ranges 1..9
  OneBased<float, 9> centre{};                      // coordinate centres 1..9
  std::int32_t bins = 0;                            // histogram bins
  std::int32_t top = 0;                             // counts at the top of a histogram
  std::array<float, 3> tune_range{};                // tune_h_start, tune_v_start, tune_span
};

struct PhaseWindowState {
  // Per window 1..8, written by the window setting (RPMOD_WINDOW) and by the frame for 3..6.
  OneBased<bool, 8> window_negative{};        // a code of the window is negative: the start of the line
  OneBased<bool, 8> window_density{};         // the abscissa was given with two digits: density picture
  OneBased<std::int32_t, 8> window_plane{};   // 1 pair x/x', 2 pair y/y', 0 other; negated when negative
  OneBased<std::array<float, 2>, 8> window_offset{};  // x, y centre offset of the beam per diagram
  // PHASE_WINDOW_RANGES: per window x start, y start, x length, y length; a length ≤ 0 is automatic.
  OneBased<std::array<float, 4>, 8> ranges{};
  OneBased<float, 9> coord_centre{};          // plot centre of coordinates 1..9 (mm, rad, fraction)
  std::array<float, 4> LAST_DIAGRAM_WINDOW{};  // xmin, ymin, xmax, ymax of the diagram framed last
  std::int32_t phase_attribute = 7;           // attribute row of the ellipses and the special kinds
  std::array<double, 2> FG_TIME_RANGE{0.0, 0.0001};  // s, time range of the function-generator diagram
  OneBased<std::int32_t, 8> fold_selector{};  // per diagram the fold selector of the cloud plots (0 none)
  PhaseFrameMemory frame_memory;              // PHASE_FRAME_MEMORY
  CoeffDisplay coeff;                         // COEFF_DISPLAY
  std::array<float, 2> steerer_first_point{};  // first point of the last steerer polygon (JUPELL)
  bool opened = false;                        // the frame has been drawn once (never cleared)
};

}  // namespace tarvo

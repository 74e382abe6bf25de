// The records of the beam-line aperture diagram (plots/aperture_diagram.h), apart from its routines
// so that `Program` can hold them: the walk state shared with the element drawing, the saved
// state of the misalignment correction, the saved frame window and the scales the report reads.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/fixed_text.h"
#include "plots/envelope_resume_records.h"

namespace tarvo {

// APERTURE_WALK_STATE: the loop state of the diagram and its element drawing.
struct ApertureWalkState {
  std::int32_t CURRENT_ELEMENT = 0;  // element being drawn
  std::int32_t ELEMENT_TYPE = 0;     // its type code as stored
  std::int32_t NEXT_ELEMENT = 0;     // look-ahead of the walk; 0 at the end of the range
  std::int32_t NEXT_TYPE = 0;
  float S_START = 0.0f;              // s at the entrance of the first element of the range (mm)
  float X_END = 0.0f;                // s at the right edge of the diagram
  float S_POS = 0.0f;                // s at which the next block starts
  double LEN_SUM = 0.0;              // pending length: lengths taken but not yet drawn (mm)
  float BLOCK_LEN = 0.0f;            // pending length as drawn
  std::int32_t DRAW_ATTR = 0;        // attribute row 0..18 of the block
  double UPPER_IN = 0.0, LOWER_IN = 0.0, UPPER_OUT = 0.0, LOWER_OUT = 0.0;  // apertures (ELAPER kind 0)
  float MARK_TOP = 0.0f, MARK_BOTTOM = 0.0f;
  std::int32_t DISPLAY_MODE = 1;     // 1 outline, 2 fill to the diagram edges
  double UPPER_EXTENT = 0.0, LOWER_EXTENT = 0.0;  // distances of the diagram edges from the axis
  bool SAGITTA_FLAG = false;         // straight chamber of the current dipole
  bool LAMINATED_FLAG = false;       // laminated yoke of the current dipole
  bool STRAIGHT_CHAMBER = false;     // switched by a type-16 element of subtype 7
  bool BEYOND_CALC = false;          // past the end element of the calculation
  bool REVERSED = false;             // strengths change sign in the current call
  bool FLUSH = false;                // the current element ends a block
  // Private saved state: the caller's kind, the kind and extents of the last drawing.
  std::int32_t last_kind = 0;
  std::array<std::array<float, 2>, 8> last_extents{};
};

// The envelope plot's saved state.
struct EnvelopePlotState {
  std::int32_t display_mode = 1;  // 1 curves only; 2, 3 curves and the aperture diagram over them
  EnvelopeResume resume;          // the last run, to go on from after a change in the line
};

// YJKORR: the running misalignment correction of the aperture outlines.
struct OutlineCorrection {
  std::int32_t count = 0;   // element steps still corrected
  std::int32_t plane = 0;   // 1 horizontal, 2 vertical
  float s0 = 0.0f;          // s of the misalignment element
  float offset = 0.0f;      // subtracted from y
  float slope = 0.0f;       // change of the offset per unit of s
  float lo = -3.33e33f;     // clamp of every corrected value
  float hi = 3.33e33f;
};

// PLOT_FRAME_STATE: the saved frame window (x min, y min, x max, y max) of the last diagram whose
// window a plot saved. The extents per plot kind are WINDOW_SCALES of PLOT_SETTINGS.
struct PlotFrameState {
  std::array<float, 4> saved_window{};
};

// PLOT_SCALES: what the report takes from the diagram (and the magnet-strength plot): the x window,
// the y window (the aperture diagram stores −lower extent as y min), and three texts.
struct PlotScales {
  float x_min = 0.0f, x_max = 0.0f, y_min = 0.0f, y_max = 0.0f;
  FixedText<64> x_text;
  FixedText<64> y_text;
  FixedText<64> third_text;
};

}  // namespace tarvo

// PLOT_SETTINGS: the settings of the optics windows that the beam-line plots keep for the whole
// run. Only the fields that the main program, the file-slot manager and the settings file use are
// declared so far; the rest comes with the plots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"
#include "plots/resonance_chart_records.h"

namespace tarvo {

// PHASE_DISPLAY: which coordinate pairs the phase-space windows 1..8 show and which phase planes are
// shown (RPMOD owns it; stored with a system in the library).
struct PhaseDisplay {
  bool x_plane_absent = false;       // coordinate 1 is not among the shown coordinates
  bool y_plane_absent = false;       // coordinate 3 is not shown
  bool transverse_absent = false;    // both
  bool z_plane_absent = false;       // coordinate 5 is not shown
  std::int16_t shown_count = 0;      // 2, 4 or 6 shown coordinates; 0 until a plane order is set
  OneBased<std::int16_t, 6> shown_position;  // per coordinate its position 1..6 in the shown order; 0 not shown
  OneBased<std::int16_t, 6> shown_coord;     // per position the coordinate shown there; 0 none
  std::int16_t window_count = 0;     // standard windows from window 3 on (the phase-plane mode word); 4 after decoding
  OneBased<std::array<std::int32_t, 2>, 8> window_coord;  // per window: abscissa and ordinate code, -9..9
  OneBased<std::array<std::int32_t, 4>, 8> window_grid;   // per window: sub-frame grid words; word 1 = 1 marks a redraw
};

struct PlotSettings {
  FixedText<4> picture_tag = "HKR ";  // tag of the picture kind; INIT(0, ...) makes it "W32 "
  std::int32_t picture_word = 0;      // the integer kept with the tag; INIT(0, ...) makes it 4
  std::int32_t ramp_base = 16;        // palette index below the colour ramp (fixed)
  std::int32_t ramp_top = 16;         // highest palette index of the colour ramp; the main program sets 222
  // What follows a change in the envelope window: 0 nothing, 1 fit, 2 fit and ring summary, 3 tune
  // fit and ring summary, 4 the macro "@AutoFit.mak". Kept across runs in the settings file.
  std::int32_t autofit = 0;
  OneBased<float, 9> PLOT_SCALE_VALUES;               // axis length per plotted quantity (x, x', y, y', dz, dp/p, z, ...)
  OneBased<std::array<float, 2>, 8> WINDOW_SCALES;    // the two axis scales of each plot window, from PLOT_SCALE_VALUES
  PhaseDisplay PHASE_DISPLAY;
  std::int16_t PARTICLE_DIMENSION = 0;                // coordinates per particle of the particle sets (2, 4 or 6)
  std::int32_t population_selection = 1;              // particles of the cloud plots and statistics: 1 stable, 2 lost, 3 all (PMOD)
  std::int32_t HISTOGRAM_BINS = 200;                  // bins of the particle-cloud histograms, 1..256 (command BIN)
  std::int32_t COUNTS_PER_BIN = 1000;                 // counts per bin, the scale of those histograms (command BIN)
  std::int32_t CLOUD_BIN_COUNT = 200;                 // cells per axis of the density picture, 1..256 (command CBIN)
  std::int32_t CLOUD_FULL_SCALE = 0;                  // cell count of the top scale colour; 0 the largest count (CBIN)
  ResonanceChart RESONANCE_CHART;                     // region and order limits of the resonance chart (command RESOK)
  std::int32_t screen_colour_count = 0;  // colours of the screen device; the screen driver makes it 3
  std::int32_t path_length = 0;          // points per screen polyline; the screen driver makes it 1024
  std::array<std::int32_t, 6> diagram_map{1, 2, 3, 4, 5, 6};  // plot-library diagram of diagrams 1..6 (DIAINFEN)
  std::array<std::array<std::int32_t, 7>, 19> active_attributes{};  // attribute rows 0..18 of the pattern in force
  std::int32_t saved_pattern = 0;        // pattern in force before a hardcopy (HCOPA keeps it)
  std::int32_t colour_pattern = 0;       // colour pattern in force (COLPAT); 0 before the first choice
  FixedText<80> PICTURE_NAME;            // short name of the plot that drew the current picture ("penv")
  std::int32_t window_number = 1;        // display-list window (the list is dimensioned for one)
  std::int32_t requested_first = 1;      // first element of the beam-line plots as requested
  std::int32_t requested_last = 1000000000;  // last element as requested
  std::int32_t effective_first = 0;      // range the aperture diagram and the envelope plot drew
  std::int32_t effective_last = 0;
  std::int32_t ENVELOPE_ATTR = 7;        // attribute of the envelope curves: 7 with display mode 1, else 6
  // SPLIT_MARK: −(end element) before an envelope run; the engine puts the number of points stored
  // when it leaves that element; the plot sets 0 once the curves switched attribute there.
  std::int32_t SPLIT_MARK = 0;
  // The six picture flags, all cleared by LOESCH(0): see the PictureFlag names.
  OneBased<bool, 6> picture_flag;
};

// The picture flags of PLOT_SETTINGS by number.
enum PictureFlag : int {
  APERTURE_PICTURE = 1,  // the window holds a beam-line (aperture) diagram
  PHASE_FRAME = 2,       // the phase-space frame is drawn
  FLOOR_PICTURE = 3,     // the window holds a floor plan
  WINDOW_IN_USE = 6,     // the window holds a picture of any optics plot
};

// The axis table of the envelope display modes 1..8: which of the nine scale values (1..9) scales
// the mode's first and second axis.
inline constexpr int ENVELOPE_AXIS_TABLE[8][2] = {{1, 3}, {1, 1}, {3, 3}, {1, 3}, {7, 7}, {1, 3}, {5, 5}, {8, 8}};

// WINDOW_SCALES from PLOT_SCALE_VALUES through the axis table.
inline void fill_window_scales(PlotSettings& s) {
  for (std::size_t w = 1; w <= 8; ++w) {
    for (std::size_t a = 0; a < 2; ++a)
      s.WINDOW_SCALES[w][a] = s.PLOT_SCALE_VALUES[static_cast<std::size_t>(ENVELOPE_AXIS_TABLE[w - 1][a])];
  }
}

}  // namespace tarvo

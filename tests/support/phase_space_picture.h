// The phase-space window of a start beam (x: s11 = 25 mm², x': s22 = 4e-6) drawn by PELL into a
// graphics window of the given size on a white background: four framed diagrams, 3 to 6.
#pragma once

#include "plotlib/plot_device.h"
#include "model/phase_display.h"
#include "plots/phase_space_plot.h"
#include "program/program.h"
#include "support/graphics_window.h"

namespace tarvo::testing {

inline void draw_start_beam_phase_space(Frame& frame, Program& p, int width, int height) {
  open_graphics_window(frame, p, width, height);
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
  GRAPH_OPEN(p, "HKR ");
  RPMOD(p, 0);
  RPMOD_WINDOW(p, 0, 3, -1, -2);
  for (auto& grid : p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid) grid = {1, 1, 1, 0};
  for (int c = 1; c <= 6; ++c) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(c)] = c % 2 == 1 ? 10.0f : 0.004f;
  p.TRANSFER_MATRICES.START_BEAM(1, 1) = 25.0;
  p.TRANSFER_MATRICES.START_BEAM(2, 2) = 4e-6;
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  PELL(p, " ", 1, 1, 0);
}

}  // namespace tarvo::testing

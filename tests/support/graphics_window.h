// The graphics window as the main program opens it, for the tests that draw through a real frame:
// the child window on the graphics unit with the focus, its size in pixels and 256 colours.
#pragma once

#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo::testing {

inline void open_graphics_window(Frame& frame, Program& p, int width, int height) {
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = static_cast<std::int16_t>(width);
  config.numypixels = static_cast<std::int16_t>(height);
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  PLOTS_SET_CONFIG(p, config);
}

}  // namespace tarvo::testing

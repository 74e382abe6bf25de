// The records and constants that plotlib/screen_driver.h works on, apart from its routines so that
// `Program` can hold them. The screen driver's state and the operations of it that the main program
// uses: the colour palette, the graphics window's configuration, the wait for a click in the
// graphics window and the printout of a window configuration record.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame/frame.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int GRAPHICS_WINDOW_UNIT = 3;
inline constexpr int SCREEN_COLOURS = 224;  // colour numbers 0..223

// PLOT_SCREEN_STATE: what the screen driver keeps for the whole run.
struct PlotScreenState {
  std::array<RgbColour, SCREEN_COLOURS> palette{};  // colour of each colour number
  WindowConfig window_config;  // configuration of the graphics window, from the main program
  bool page_open = false;      // the driver has initialised itself from window_config
  bool focus = false;          // the graphics window had the focus at the last drawing call
  // Configuration printouts written for a unit that no file is connected to: they are kept here
  // rather than lost or written to a stray file.
  std::vector<std::string> kept_listings;
  PlotScreenState() {
    // Colours 0..15 at start; 16..223 are black until the main program loads its colour scale.
    constexpr int named[16][3] = {
        {255, 255, 255}, {0, 0, 0},     {255, 0, 0},  {0, 255, 0},  {0, 0, 255},     {0, 255, 255},
        {255, 255, 0},   {255, 0, 255}, {255, 85, 0}, {85, 255, 0}, {0, 255, 85},    {0, 85, 255},
        {85, 0, 255},    {255, 0, 85},  {242, 242, 242}, {216, 216, 216},
    };
    for (int c = 0; c < 16; ++c) palette[static_cast<std::size_t>(c)] = rgb(named[c][0], named[c][1], named[c][2]);
  }
};

}  // namespace tarvo

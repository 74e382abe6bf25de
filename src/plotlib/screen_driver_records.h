// The records and constants of plotlib/screen_driver.h, apart from its routines so that `Program`
// can hold them: what the screen driver keeps for the whole run.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/frame/frame.h"

namespace tarvo {

inline constexpr int GRAPHICS_WINDOW_UNIT = 3;
inline constexpr int SCREEN_COLOURS = 224;     // colour numbers 0..223
inline constexpr int SCREEN_PATH_LENGTH = 1024;
inline constexpr float SCREEN_UNITS_PER_CM = 37.795277f;  // 96 / 2.54

// The screen driver's settings and counts: all it keeps but the path's points and its lists.
struct ScreenSettings {
  int SCREEN_UNIT = GRAPHICS_WINDOW_UNIT;  // frame unit of the graphics window
  int SCREEN_PATH_COUNT = 0;               // points in SCREEN_PATH, 0..1024
  bool SCREEN_FOCUS = false;               // the graphics window has (or counts as having) the focus
  float SCREEN_FONT_HEIGHT = 0.0f;         // text height in cm of the selected font; 0 none yet
  int spare_attribute_6 = -1;              // attribute elements kept but not used on the screen
  int SCREEN_LINE_STYLE = -1;              // line style 1..6; −1 unset (drawn solid)
  int SCREEN_LINE_COLOUR = -1;             // colour of polylines, outlines, markers, text; −1 unset (black)
  int spare_attribute_3 = -1;
  int spare_attribute_2 = -1;
  int SCREEN_FILL_COLOUR = -1;             // colour of filled polygons; −1 unset (black)
  std::array<int, 6> SCREEN_STYLE_MASKS{0xFFFF, 0xFFFF, 0xAAAA, 0xAAAA, 0xEEEE, 0xEEEE};
  std::array<RgbColour, SCREEN_COLOURS> SCREEN_PALETTE{};  // colour of each colour number
  bool SCREEN_RGB_MODE = false;            // colours go to the frame as RGB (else as index c + 32)
  int font_pixel_height = 0;               // pixel height of the selected font (font information)
  WindowConfig SCREEN_WINDOW_CONFIG;       // configuration of the graphics window, from the main program
  int screen_open = 0;                     // GRAPHX: 1 once the screen device has been opened
};

// PLOT_SCREEN_STATE: what the screen driver keeps for the whole run.
struct PlotScreenState : ScreenSettings {
  std::array<Point, SCREEN_PATH_LENGTH> SCREEN_PATH{};  // the polyline being collected
  std::vector<Point> fill_corners;         // the corners of the polygon being filled (kept to reuse its room)
  std::vector<Point> thinned_path;         // the path with its crowded pixel columns thinned (kept to reuse its room)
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
    for (int c = 0; c < 16; ++c)
      SCREEN_PALETTE[static_cast<std::size_t>(c)] = rgb(named[c][0], named[c][1], named[c][2]);
  }
};

}  // namespace tarvo

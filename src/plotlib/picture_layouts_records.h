// The record of plotlib/picture_layouts.h that `Program` holds: HPBOX_STATE, shared by the picture
// and diagram operations and the axis operations.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int BOX_COUNT = 32;  // boxes 1..32

// Page size and text sizes of one device (text sizes in device units).
struct DeviceSetup {
  float page_width = 0.0f;   // cm given to PLOTSX
  float page_height = 0.0f;
  int PSCW = 0;              // character width
  int PSCH = 0;              // text height
  int X_NUMBER_DROP = 0;     // baseline of the x numbers below the frame
  int Y_NUMBER_GAP = 0;      // baseline of the y numbers left of the frame
};

// HPBOX_STATE.
struct HpboxState {
  FixedText<4> LAST_TAG = "    ";  // device word of the picture begun last
  int LAYOUT_ROWS = 1;             // rows and columns of the grid layout (from a kind 11..99)
  int LAYOUT_COLS = 1;
  int AREA_HEIGHT = 0;             // screen area of the standard layouts, device units; 0 not yet set
  int AREA_WIDTH = 0;
  int AREA_Y = 0;
  int AREA_X = 0;
  int DEVICE_STATUS = -1;          // 1 screen, 4 PostScript, else no usable device
  int SLIDER_WIDTH = 26;           // strips of the special layouts, device units
  int SLIDER_HEIGHT = 25;
  int ICONBAR_HEIGHT = 30;
  int GAP = 3;
  int TITLE_HEIGHT = 10;
  int BOTTOM_MARGIN = 15;
  int LEFT_MARGIN = 13;
  int STATUS_HEIGHT = 18;
  // DEVICE_SETUP: index 0 the screen (status 1), 1 PostScript (status 4).
  std::array<DeviceSetup, 2> DEVICE_SETUP{{{0.0f, 0.0f, 6, 12, 13, 1}, {29.67f, 20.99f, 6, 10, 12, 3}}};
  // LAYOUT_TABLE: layout types 1..16 (index 0 unused), words 1..7 (index 0 unused): x0, y0,
  // width, height, x step, y step, y-text limit; device units.
  std::array<std::array<int, 8>, 17> LAYOUT_TABLE{{{},
                                                   {0, 13, 13, 851, 409, 0, 0, 0},
                                                   {0, 13, 13, 416, 409, 435, 0, 0},
                                                   {0, 14, 14, 851, 416, -26, 0, 0},
                                                   {0, 31, 15, 688, 168, 0, 176, 168},
                                                   {0, 62, 190, 195, 195, 215, -213, 0},
                                                   {0, 62, 190, 195, 195, 215, -213, 0}}};
  bool NO_Y_LABELS = false;        // PSCH is 0: no y numbers and text
  bool NO_X_LABELS = false;        // PSCW is 0: no x numbers and text
  int CURRENT_BOX = 0;             // box |N| of the diagram being drawn
  int CURRENT_DIAG = 0;            // its diagram number (after DIAINFEN)
  int PICTURE_KIND = 0;            // layout kind of the picture begun last
  float YMAX = 0.0f, YMIN = 0.0f, XMAX = 0.0f, XMIN = 0.0f;  // world window of the diagram, after rounding
  float Y_NUMBER_GAP = 0.0f;       // cm: baseline of the y numbers left of the frame
  float X_NUMBER_DROP = 0.0f;      // cm: baseline of the x numbers below the frame
  float PSCH = 0.0f;               // cm: text height of axis numbers and texts
  float PSCW = 0.0f;               // cm: character width for fitting axis texts
  std::array<int, 8> LAYOUT_PIX{}; // layout record of the current picture, words 1..7
  std::array<float, 7> LAYOUT_CM{};  // words 1..6 of LAYOUT_PIX in cm
  int X_FORMAT = 0, X_FORMAT_MAX = 0, X_EXTRA_DIGITS = 0;  // number format codes of the x numbers
  int Y_FORMAT = 0, Y_FORMAT_MAX = 0, Y_EXTRA_DIGITS = 0;
  // SUB_GRID of diagrams 0..256: cell count, columns, rows, spare.
  std::array<std::array<int, 4>, 257> SUB_GRID{};
  // The box table, boxes 1..32 (index 0 unused): page rectangles in cm.
  std::array<float, BOX_COUNT + 1> BOX_YLEN{}, BOX_XLEN{}, BOX_Y0{}, BOX_X0{};
  FixedText<80> COMMENT_LINE;
  // ZERO_LINE_DIGITS per diagram: digit 1 from YFLAG, digit 2 from XFLAG.
  std::array<std::array<int, 2>, 257> ZERO_LINE_DIGITS{};
};

}  // namespace tarvo

// The records of plotlib/plot_device.h, apart from its routines so that `Program` can hold them:
// the device block in force, the saved screen block and the device selector.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo {

inline constexpr int DIAGRAM_COUNT = 257;  // diagrams 0..256

// The device block. REAL fields stay single precision; the block is saved and restored whole.
struct PlotDeviceBlock {
  float SCALE_X = 0.0f;          // device units per world unit of the selected diagram
  float SCALE_Y = 0.0f;          // the same for y; negative on the screen
  float ORIGIN_X = 0.0f;         // device coordinates of world (0, 0) of the selected diagram
  float ORIGIN_Y = 0.0f;
  float OFFSET_X = 0.0f;         // pen-origin shift of the selected diagram, device units
  float OFFSET_Y = 0.0f;
  float PAGE_WIDTH = 0.0f;       // page size, cm
  float PAGE_HEIGHT = 0.0f;
  float UNITS_PER_CM_X = 0.0f;   // device units per cm (37.795277 screen, 28.3465 PostScript)
  float UNITS_PER_CM_Y = 0.0f;
  std::int32_t CURRENT_DIAGRAM = 0;  // selected diagram 0..256
  bool PAGE_OPEN = false;            // a plot page is open on this device
  std::int32_t Y_DIRECTION = 0;      // +1 device y upward (PostScript), −1 downward (screen)
  std::int32_t PICK_TOLERANCE_X = 0; // graphic-input tolerance, device units
  std::int32_t PICK_TOLERANCE_Y = 0;
  std::int32_t DEVICE_WIDTH = 0;     // page size in whole device units
  std::int32_t DEVICE_HEIGHT = 0;
  float PAGE_SIZE_FACTOR = 0.0f;     // 1.0 once the first GRAPH_OPEN ran
  float CLIP_XMIN = 0.0f;            // clip window of the selected diagram, device units
  float CLIP_XMAX = 0.0f;
  float CLIP_YMIN = 0.0f;
  float CLIP_YMAX = 0.0f;
  bool PS_ON = false;                // strokes go to the PostScript writer
  bool SCREEN_ON = false;            // strokes go to the screen driver
  bool FRAME_SWITCH = false;         // the picture was started with diagram frames (read by the hardcopy)
  // PLOT_DIAGRAM_TABLE, diagrams 0..256
  std::array<bool, DIAGRAM_COUNT> DIAGRAM_ACTIVE{};        // got a transform since the page opened
  std::array<std::int32_t, DIAGRAM_COUNT> AXIS_WORD_X{};   // characters of the x-axis text; 0 none
  std::array<std::int32_t, DIAGRAM_COUNT> AXIS_WORD_Y{};
  std::array<float, DIAGRAM_COUNT> FRAME_X0{};    // page rectangle, cm: left edge
  std::array<float, DIAGRAM_COUNT> FRAME_XLEN{};  // width
  std::array<float, DIAGRAM_COUNT> FRAME_Y0{};    // lower edge
  std::array<float, DIAGRAM_COUNT> FRAME_YLEN{};  // height
  std::array<float, DIAGRAM_COUNT> WIN_XMIN{};    // current world window
  std::array<float, DIAGRAM_COUNT> WIN_XMAX{};
  std::array<float, DIAGRAM_COUNT> WIN_YMIN{};
  std::array<float, DIAGRAM_COUNT> WIN_YMAX{};
  std::array<float, DIAGRAM_COUNT> PEN_ORIGIN_X{};  // PLOT_PEN_ORIGINS: kept pen-origin shift, device units
  std::array<float, DIAGRAM_COUNT> PEN_ORIGIN_Y{};
  // Stored windows per diagram: index 0 the normal set (1), index 1 the zoom set (2).
  std::array<std::array<float, 2>, DIAGRAM_COUNT> WINSET_XMIN{};
  std::array<std::array<float, 2>, DIAGRAM_COUNT> WINSET_XMAX{};
  std::array<std::array<float, 2>, DIAGRAM_COUNT> WINSET_YMIN{};
  std::array<std::array<float, 2>, DIAGRAM_COUNT> WINSET_YMAX{};
  std::array<bool, DIAGRAM_COUNT> PLOT_MARK{};          // flag per diagram 1..256 for the beam-line plots
  std::array<std::int32_t, DIAGRAM_COUNT> CURRENT_SET{}; // 0 no window yet, 1 normal, 2 zoom
};

// PLOT_DEVICE_STATE: the block in force, the saved screen block and the device selector.
struct PlotDeviceState : PlotDeviceBlock {
  PlotDeviceBlock SAVED_DEVICE_BLOCK;  // the screen's block while PostScript is in force
  bool first_call = true;              // the next GRAPH_OPEN initialises the area
  std::int32_t CURRENT_DEVICE = 0;     // device last selected: 0 none, 1 screen, 2 PostScript
  std::int32_t LAST_DEVICE = 0;        // device whose block is in force; 0 at start and after GRAPH_CLOSE
  bool skip_window = false;            // PLDIAG_SKIP_WINDOW: the next PLDIAG_SET_WINDOW does nothing
  int default_fill_mode = 1;           // FILLAREAX(0) paints with it: 1 outline, 2 fill, 3 both
};

}  // namespace tarvo

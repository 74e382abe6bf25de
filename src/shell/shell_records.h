// Records of the application shell that the command interpreter fills: what the info window shows,
// and the last graphics click.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int INFO_TEXT_LENGTH = 640;

// INFO_BOX_STATE: what the info window shows: line_count lines of line_length characters, one
// after the other in `text`.
struct InfoBoxState {
  FixedText<16> name;             // name of the element or plot the lines describe
  std::int32_t value1 = 0;        // three integers of the producer (TYPFEL: element type, 0, 1)
  std::int32_t value2 = 0;
  std::int32_t value3 = 0;
  std::int32_t line_length = 0;   // characters per line
  std::int32_t line_count = 0;    // lines
  FixedText<INFO_TEXT_LENGTH> text;
};

// CLICK_STATE: the last graphics click: its position (pixels from PLOTS_WAIT_MOUSE, diagram
// coordinates after CURSORY) and the scale factors of the diagram under it.
struct ClickState {
  float x = 0.0f;
  float y = 0.0f;
  float x_scale = 0.0f;
  float y_scale = 0.0f;
};

}  // namespace tarvo

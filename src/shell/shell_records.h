// Records of the application shell that the command interpreter fills: what the info window shows,
// the element-type warning it shows, and the last graphics click.
#pragma once

#include <array>
#include <cstddef>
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

// INFO_BUTTONS: the six buttons of the info window below its text (lesen, setzen, none, Multipole,
// Attribute, ->Transport); the element information sets them before it hands its text over, and the
// info window's drawing and button callback read them.
struct InfoButton {
  std::int32_t state = 0;          // 0 not drawn, 1 drawn normally, 2 highlighted, 3 drawn as failed
  std::int32_t text_selector = 1;  // which of the button's two texts is shown, 1 or 2
};
struct InfoButtons {
  std::array<InfoButton, 6> button{};  // buttons 1..6 at index 0..5
  InfoButton& operator[](int k) { return button[static_cast<std::size_t>(k - 1)]; }
  const InfoButton& operator[](int k) const { return button[static_cast<std::size_t>(k - 1)]; }
};

// CLICK_STATE: the last graphics click: its position (pixels from PLOTS_WAIT_MOUSE, diagram
// coordinates after CURSORY) and the scale factors of the diagram under it.
struct ClickState {
  float x = 0.0f;
  float y = 0.0f;
  float x_scale = 0.0f;
  float y_scale = 0.0f;
};

inline constexpr int TYPFEL_LINE = 25;   // characters per line of the warning
inline constexpr int TYPFEL_LINES = 5;

// The element-type warning as the info window last showed it: five lines of 25 characters, in
// German only. Lines 2 and 3 are rewritten by every call.
struct TypfelState {
  // The lines as the program starts with them (Latin-1: "ü" and "ä" are one byte each).
  FixedText<TYPFEL_LINE * TYPFEL_LINES> warning{std::string_view(
      " +++ Warnung: f\xFCr den    "
      "  Elementtyp nn ist in   "
      "     xxxxx               "
      "  keine anst\xE4ndige       "
      "  Behandlung vorgesehen. ")};
};

}  // namespace tarvo

// The records and constants that plots/status_line.h works on, apart from its routines so that
// `Program` can hold them. The status line of the optics calculation (STATUP): one 75-character
// line that tells how the next calculation runs and which beam it uses, composed from the status
// words of STATUS_FLAGS and written into the command window below the current system's name.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// STATUP's own state.
struct StatusLineState {
  FixedText<80> STATUS_TEXT;  // the line of the last call, in its first 75 characters
};

// PLOT_COMMAND_TEXT: the header of the current optics picture: the plot word ("penv", "psur")
// followed by the plot's parameters; the aperture diagram and the floor plan set it when they start
// a picture, the status strip shows its first `count` characters and the hardcopy reads it.
struct PlotCommandText {
  FixedText<80> text;
  std::array<float, 12> values{};  // the plot's parameters
  std::int32_t count = 0;          // characters of the text to show
};

}  // namespace tarvo

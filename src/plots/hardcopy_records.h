// The record of plots/hardcopy.h that `Program` holds: HCOP_STATE.
#pragma once

#include <functional>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

struct HcopState {
  bool HCOP_SWITCH = false;                   // FRAME_SWITCH as HCOP last took it
  FixedText<4> HCOP_DEVICE{std::string_view("\0\0\0\0", 4)};  // device word of the last successful opening
  // Writes the beam line into the open PostScript file as comment lines (the export dispatcher,
  // mode -1); installed at start-up. Empty: the hardcopy carries no beam line.
  std::function<int(Program&)> write_beam_line;
};

}  // namespace tarvo

// The records and constants that plots/status_line.h works on, apart from its routines so that
// `Program` can hold them. The status line of the optics calculation (STATUP): one 75-character
// line that tells how the next calculation runs and which beam it uses, composed from the status
// words of STATUS_FLAGS and written into the command window below the current system's name.
#pragma once

#include <string>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// STATUP's own state.
struct StatusLineState {
  FixedText<80> STATUS_TEXT;  // the line of the last call, in its first 75 characters
};

}  // namespace tarvo

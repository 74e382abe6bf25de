// The status line of the optics calculation (STATUP): one 75-character line that tells how the
// next calculation runs and which beam it uses, composed from the status words of STATUS_FLAGS and
// written into the command window below the current system's name.
#pragma once

#include <string>

#include "platform/text/fixed_text.h"
#include "plots/status_line_records.h"

namespace tarvo {

class Program;

// Composes the line (every call). k > 0: writes the system name and the line into the command
// window; k < 0: composes only; k = 0: the status strip of the graphics window, drawn only while
// the graphics window is open (it never is while the plot library is not built).
void STATUP(Program& p, int k);

}  // namespace tarvo

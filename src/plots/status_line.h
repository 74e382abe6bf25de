// The status line of the optics calculation (STATUP): one 75-character line that tells how the
// next calculation runs and which beam it uses, composed from the status words of STATUS_FLAGS and
// written into the command window below the current system's name.
#pragma once

#include <string>

#include "platform/text/fixed_text.h"
#include "plots/status_line_records.h"

namespace tarvo {

class Program;

// The diagram of the status strip at the top of the graphics window. A strip drawn again clears
// the one before; only the strip selects this diagram, so a replay that meets its selection clears
// the strip as the drawing did.
inline constexpr int STATUS_STRIP_DIAGRAM = 28;

// Composes the line (every call). k > 0: writes the system name and the line into the command
// window; k < 0: composes only; k = 0: the status strip of the graphics window, drawn only while
// the graphics window is open (it never is while the plot library is not built).
void STATUP(Program& p, int k);

}  // namespace tarvo

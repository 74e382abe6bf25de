// Routines of the beam-line plots and the interactive envelope window that the dispatcher calls:
// the aperture diagram and the envelope plot (plots/aperture_diagram.h) and the envelope window,
// which until it is built reports plainly that it is not available.
#pragma once

#include <string_view>

#include "plots/aperture_diagram.h"
#include "plots/phase_display.h"

namespace tarvo {

class Program;

// The interactive envelope window: mode 0 sets it up for the elements first..last, the previous
// result handles the next graphics input. Returns > 0 while the cursor mode goes on, 0 when it ended.
int CURS(Program& p, int mode, int first, int last, int option);

}  // namespace tarvo

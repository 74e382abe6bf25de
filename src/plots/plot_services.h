// Routines of the beam-line plots and the interactive envelope window that the dispatcher calls.
// Until they are built, each reports plainly that it is not available.
#pragma once

#include <string_view>

#include "plots/phase_display.h"

namespace tarvo {

class Program;

// Draws the beam-line diagram with apertures for the elements first..last with plot option
// `option` and the 48-character heading `title`.
void PLAPER(Program& p, int first, int last, int kind, int option, int a, int b, int c, std::string_view title);
// Draws the beam envelopes into the beam-line diagram with plot option `option`.
void PLENV(Program& p, int kind, int option, int a, int b, int c);
// The interactive envelope window: mode 0 sets it up for the elements first..last, the previous
// result handles the next graphics input. Returns > 0 while the cursor mode goes on, 0 when it ended.
int CURS(Program& p, int mode, int first, int last, int option);

}  // namespace tarvo

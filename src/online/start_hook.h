// The start hook INITIALSETTINGS, the first code of a run: it settles what must be known before the
// main program opens its windows (the program folder and the names derived from it, the temporary
// folder, the settings file with the edition, the device mode and the dialog language, and the
// menu layout of the edition). It builds no menu.
#pragma once

#include <cstdint>

#include "shell/start_hook_records.h"

namespace tarvo {

class Program;

// Runs once, before the main program. Always returns true.
bool INITIALSETTINGS(Program& p);
// Names the folder and file names the start hook could not use because they are too long for their
// entry; called once the command window is open.
void report_start_hook(Program& p);

}  // namespace tarvo

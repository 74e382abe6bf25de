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

}  // namespace tarvo

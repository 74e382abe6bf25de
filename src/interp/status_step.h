// STATUS_FLAGS: the state words of the stored procedures and the status words of the command
// window's status line, and STATZ, the status step that copies the calculation state into the
// status words after a command and has the status line shown where it changed.
#pragma once

#include <cstdint>
#include <functional>

#include "interp/status_step_records.h"

namespace tarvo {

class Program;

// k < 0: show the changed parts of the status line, at most once per recomputation; k = 0:
// recompute the status words from CALC_CONTROL and BEAM_STATE, show nothing; k > 0: recompute and
// show the whole line with the system name.
void STATZ(Program& p, int k);

}  // namespace tarvo

// SYSDEF: the dialogue that defines a new system from nothing, one question per step.
#pragma once

#include "model/system_definition_records.h"

namespace tarvo {

class Program;

// One step of the dialogue: prepares the next question and returns 1; returns 2 when the new
// system is complete.
int SYSDEF(Program& p);

}  // namespace tarvo

// SYSDEF: the dialogue that defines a new system from nothing, one question per step. The model
// issue builds it; until then it reports that it is not available and ends at once.
#pragma once

namespace tarvo {

class Program;

// One step of the dialogue: prepares the next question and returns 1; returns 2 when the new
// system is complete.
int SYSDEF(Program& p);

}  // namespace tarvo

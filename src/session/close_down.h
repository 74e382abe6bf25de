// The close-down NULBOK, through which every way of ending the program passes: the farewell, the
// library's directory and index written back with a report of its fill, the recorded batch cases,
// the plot device and the file slots closed, the settings file written, and the stop banner.
#pragma once

namespace tarvo {

class Program;

// mode 1 says farewell first; any other mode leaves it out. Never returns: the last step ends the
// program (throws ProgramStop).
[[noreturn]] void NULBOK(Program& p, int mode);

}  // namespace tarvo

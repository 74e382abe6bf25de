// The two example systems of a new library: "-2D-" (two doublets) and "-BB-" (two bending magnets
// with quadrupoles), built in the working model and stored with the normal system writer.
#pragma once

namespace tarvo {

class Program;

// mode 2: builds "-2D-" in memory and stores nothing (no library file). Any other mode: builds and
// stores both examples (data sets 102 and 122) and writes the directory; "-BB-" stays in memory.
// Returns 0.
int ORKUSINIT(Program& p, int mode);

}  // namespace tarvo

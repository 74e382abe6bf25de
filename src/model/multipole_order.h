// MORDS: the highest multipole order that the calculations take into account and the switch for
// the exact treatment of dipoles (command MORD).
#pragma once

namespace tarvo {

class Program;

// Order |order| (the 16-bit word the engine reads holds its low 16 bits); mode 0 switches the exact
// treatment of dipoles off, 1 on, any other mode leaves it.
void MORDS(Program& p, int order, int mode);

}  // namespace tarvo

// The one-click actions of the facility editions' graphics menu (beam profiles of a particle
// cloud, the acceptance of the line) and the gantry quadrupoles' set-mode dialog.
#pragma once

namespace tarvo {

class Program;

void M_PUMA(Program& p);
void M_PAKZ(Program& p);
void G3QD4_MODE(Program& p);

}  // namespace tarvo

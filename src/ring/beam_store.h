// The beam store: SAVLES keeps a complete beam state in a store of its caller (the beam at the end
// of the line, or the start beam) and installs a kept state as the new start beam, optionally
// reversed in direction; ZRUK traces a trajectory back through the line to the start trajectory
// that arrives at it.
#pragma once

#include <vector>

#include "optics/beam_store_records.h"

namespace tarvo {

class Program;

// mode 1: keep the beam at the end of the line; 4: keep the start beam; 2: restore as start beam;
// 3: restore reversed in direction; any other mode only marks the store filled. In particle-cloud
// mode the clouds are kept (cloud 2 or 1 into cloud 3) and restored (cloud 3 into cloud 1).
int SAVLES(Program& p, int mode, KeptBeam& store);
// Finds the start trajectory whose run ends on the trajectory that the start trajectory holds at
// the call. On a singular transfer matrix or without convergence in 11 passes the old start
// trajectory stays and an error line says why. Returns 0 when a trajectory was found.
int ZRUK(Program& p);

}  // namespace tarvo

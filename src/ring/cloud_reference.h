// WOLKEN_SOLL: ties the reference particle of the start cloud (record 0 of cloud 1) to the start
// trajectory of the beam.
#pragma once

namespace tarvo {

class Program;

// mode 1: the start trajectory takes the six coordinates of the cloud's reference particle;
// mode 2: the start cloud moves so that its reference particle lies on the start trajectory (every
// particle by the same six amounts). Nothing without a cloud, and nothing for another mode.
void WOLKEN_SOLL(Program& p, int mode);

}  // namespace tarvo

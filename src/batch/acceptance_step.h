// AKZEPT: the acceptance step of a ring case in the batch run: the acceptance polygons of both
// planes listed corner by corner at the entrance and the exit, an ellipse fitted to each, the
// polygons kept for the phase-space pages.
#pragma once

namespace tarvo {

class Program;

void AKZEPT(Program& p);

}  // namespace tarvo

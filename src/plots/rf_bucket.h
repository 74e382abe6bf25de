// Three pieces of the phase-space window for rings: the RF voltage that the bunchers of the line
// represent (U_UM), the separatrix of a stationary RF bucket (BUCKET_PLOT) and the two plots of a
// multiturn-injection study with the best window of consecutive turns (MI_PLOT).
#pragma once

#include "plots/rf_bucket_records.h"

namespace tarvo {

class Program;

// The RF voltage in kV of all active bunchers (type 15) of the line at time t (s). A buncher whose
// frequency is not defined (not above 0) is left out with one warning per call; at the speed of
// light the voltage is not defined: warning and 0.
double U_UM(Program& p, double t);
// The separatrix of half length a and half height b (199 points) into the selected diagram; the
// caller strokes it.
void BUCKET_PLOT(Program& p, float a, float b);
// mode 1 the efficiency per turn, 2 the best sum per window length, each with the markers of the
// best window; any other mode only runs the window search.
void MI_PLOT(Program& p, int mode);

}  // namespace tarvo

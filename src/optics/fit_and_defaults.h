// The program and beam defaults (INITB), with the fit routines that the dispatcher's
// continuations call beside them (FITN_UNDO of the fit sets, AVAR of the fit listings).
#pragma once

#include "optics/fit_listings.h"
#include "optics/fit_sets.h"

namespace tarvo {

class Program;

// Sets the program and beam defaults (start-up and every batch run): page length, degree factor,
// the control words of the calculation, unit external matrices 1..10, no stored higher-order maps,
// the language texts, the default attribute sets and blank element labels.
void INITB(Program& p);

}  // namespace tarvo

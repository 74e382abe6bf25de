// The program and beam defaults (INITB) and the fit routines that the dispatcher's continuations
// call (FITN_UNDO, AVAR). The fit routines are built by the fit issue; until then each reports
// that it is not available and changes nothing.
#pragma once

namespace tarvo {

class Program;

// Sets the program and beam defaults (start-up and every batch run): page length, degree factor,
// the control words of the calculation, unit external matrices 1..10, no stored higher-order maps,
// the language texts, the default attribute sets and blank element labels.
void INITB(Program& p);
// Takes back the last recorded set of fit changes when fit rows exist.
void FITN_UNDO(Program& p);
// Lists the fit variables.
void AVAR(Program& p, int mode);

}  // namespace tarvo

// Stand-ins for the fit routines until the fit issue builds them.
#include "optics/fit_and_defaults.h"

#include "interp/small_utilities.h"

namespace tarvo {

void FITN_UNDO(Program& p) { report_not_available(p, "FITN_UNDO"); }

void AVAR(Program& p, int /*mode*/) { report_not_available(p, "AVAR"); }

}  // namespace tarvo

// Stand-in for the phase-space window's dispatcher until it is built.
#include "plots/phase_window_seam.h"

#include "interp/small_utilities.h"

namespace tarvo {

void PELL(Program& p, std::string_view, int, int, int) { report_not_available(p, "PELL"); }

}  // namespace tarvo

// Stand-ins for optics routines that the system library calls, until the optics issue builds them:
// each reports plainly that it is not available and changes nothing.
#include "optics/library_seams.h"

#include "interp/small_utilities.h"

namespace tarvo {

bool KOPPTEST(Program& p) {
  report_not_available(p, "KOPPTEST");
  return false;
}

void FSTD(Program& p, int, double, double) { report_not_available(p, "FSTD"); }

int VSTD(Program& p, int, int, int, int, int, int&) {
  report_not_available(p, "VSTD");
  return 1;
}

void FITN(Program& p, int) { report_not_available(p, "FITN"); }

void ATYP(Program& p) { report_not_available(p, "ATYP"); }

void ATYP_PRINT(Program& p) { report_not_available(p, "ATYP_PRINT"); }

}  // namespace tarvo

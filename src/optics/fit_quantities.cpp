// Stand-in for the fit quantities until the fit issue builds them: a restart (i = 0) does nothing,
// any other request says that it is not available and gives 0.
#include "optics/fit_quantities.h"

#include "interp/small_utilities.h"

namespace tarvo {

double AUSG(Program& p, int i, int /*j*/) {
  if (i != 0) report_not_available(p, "AUSG");
  return 0.0;
}

}  // namespace tarvo

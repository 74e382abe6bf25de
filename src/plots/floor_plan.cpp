// Stand-ins for the floor-plan walk until the plots are built: each reports plainly that it
// is not available and changes nothing.
#include "plots/floor_plan.h"

#include "interp/small_utilities.h"

namespace tarvo {

int LOCUS(Program& p, int /*iel*/, int /*imode*/, std::array<double, 6>& /*r*/) {
  report_not_available(p, "LOCUS");
  return 1;
}

int MAMITT(Program& p, int /*i*/) {
  report_not_available(p, "MAMITT");
  return 0;
}

int ISTPOS(Program& p) {
  report_not_available(p, "ISTPOS");
  return 1;
}

}  // namespace tarvo

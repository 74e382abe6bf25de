// Stand-ins for the ring services that are not built yet: each says that it is not available and
// fails.
#include "ring/ring_services.h"

#include "interp/small_utilities.h"

namespace tarvo {

int MYTEIL(Program& p, int, int, double& mu_h, double& mu_v) {
  report_not_available(p, "MYTEIL");
  mu_h = mu_v = 0.0;
  return 1;
}

int ISOFIX_AUSG(Program& p, std::array<double, 4>& q) {
  report_not_available(p, "ISOFIX_AUSG");
  q = {1.0, 2.0, 3.0, 4.0};
  return 1;
}

}  // namespace tarvo

// Narrow stand-ins for the matrix engine: every entry reports plainly that the engine is not
// available yet and returns a failure status, never a result that looks like a calculation.
#include "optics/matrix_engine.h"

#include "interp/small_utilities.h"

namespace tarvo {

int MATRIX(Program& p) {
  report_not_available(p, "MATRIX");
  return 1;
}

int MATRIX_RUN(Program& p, int /*element*/, int /*mode*/) {
  report_not_available(p, "MATRIX_RUN");
  return 1;
}

int MATROSE_TRANS(Program& p, int /*element*/, const std::array<double, 6>& /*ray_in*/,
                  std::array<double, 6>& /*ray_out*/) {
  report_not_available(p, "MATROSE_TRANS");
  return 1;
}

int SAVLES(Program& p, int /*mode*/, KeptBeam& /*store*/) {
  report_not_available(p, "SAVLES");
  return 1;
}

int EKEL_START(Program& p) {
  report_not_available(p, "EKEL_START");
  return 1;
}

}  // namespace tarvo

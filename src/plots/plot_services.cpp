// Stand-in for the interactive envelope window until it is built: CURS reports plainly that it is
// not available and reports the cursor mode as ended.
#include "plots/plot_services.h"

#include "interp/small_utilities.h"

namespace tarvo {

int CURS(Program& p, int, int, int, int) {
  report_not_available(p, "CURS");
  return 0;
}

}  // namespace tarvo

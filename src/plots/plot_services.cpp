// Stand-ins for the plot routines until the plots are built: each reports plainly that it
// is not available; CURS reports the cursor mode as ended.
#include "plots/plot_services.h"

#include "interp/small_utilities.h"

namespace tarvo {

void PLAPER(Program& p, int, int, int, int, int, int, int, std::string_view) { report_not_available(p, "PLAPER"); }

void PLENV(Program& p, int, int, int, int, int) { report_not_available(p, "PLENV"); }

int CURS(Program& p, int, int, int, int) {
  report_not_available(p, "CURS");
  return 0;
}

}  // namespace tarvo

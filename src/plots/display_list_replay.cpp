// Stand-in for the display-list replay until the plots are built.
#include "plots/display_list_replay.h"

#include "interp/small_utilities.h"

namespace tarvo {

int SPLOT_REPLAY(Program& p, int /*start*/, std::string_view /*tag*/, int /*mode*/, int /*diagram*/) {
  report_not_available(p, "SPLOT_REPLAY");
  return 1;
}

}  // namespace tarvo

// Stand-ins for the system selection until the library issue builds it: each reports plainly that
// it is not available, and the current system stays.
#include "store/system_selection.h"

#include "interp/small_utilities.h"
#include "program/program.h"

namespace tarvo {

int SMALTA(Program& p, int /*mode*/) {
  report_not_available(p, "SMALTA");
  p.RUN_FLAGS.RUN_MODE_WORD = 1;
  return 0;
}

int SMALTA_SKIP(Program& p, int /*code*/) {
  report_not_available(p, "SMALTA_SKIP");
  p.RUN_FLAGS.RUN_MODE_WORD = 1;
  return 0;
}

int NJOB(Program& p, int /*mode*/) {
  report_not_available(p, "NJOB");
  return 1;
}

void FINI(Program& p) { report_not_available(p, "FINI"); }

}  // namespace tarvo

// Stand-in for the batch run until the batch run is built.
#include "batch/batch_run.h"

#include "interp/small_utilities.h"

namespace tarvo {

void DAZUVOV(Program& p) { report_not_available(p, "DAZUVOV"); }

}  // namespace tarvo

// Stand-in for the particle-cloud generator until the ring issue builds it.
#include "ring/cloud_generator.h"

#include "interp/small_utilities.h"

namespace tarvo {

void PUNGEN_WO(Program& p, int, int, int, int, double) { report_not_available(p, "PUNGEN_WO"); }

}  // namespace tarvo

// Stand-in for the system definition dialogue until the model issue builds it.
#include "model/system_definition.h"

#include "interp/small_utilities.h"

namespace tarvo {

int SYSDEF(Program& p) {
  report_not_available(p, "SYSDEF");
  return 2;
}

}  // namespace tarvo

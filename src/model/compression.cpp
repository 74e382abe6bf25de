// Stand-ins for the compression routines until the compression issue builds them.
#include "model/compression.h"

#include "interp/small_utilities.h"
#include "program/program.h"

namespace tarvo {

int KOMP(Program& p, int, int& result) {
  report_not_available(p, "KOMP");
  result = 2;
  return 1;
}

int EXPA(Program& p) {
  if (p.CALC_CONTROL.COMPRESSION_STATE == 0) return 0;
  report_not_available(p, "EXPA");
  return 1;
}

}  // namespace tarvo

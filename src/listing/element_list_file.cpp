// Stand-in for the element-list reader until the listings issue builds it: it reports that it is
// not available and reads nothing (the result n tells the caller that no element was read).
#include "listing/element_list_file.h"

#include "interp/small_utilities.h"

namespace tarvo {

int INELE(Program& p, int n) {
  report_not_available(p, "INELE");
  return n;
}

}  // namespace tarvo

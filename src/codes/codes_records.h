// What the readers of other codes' files keep between their calls.
#pragma once

#include <cstdint>

namespace tarvo {

struct CodesState {
  // Matrix number of the last TRANSPORT listing read; the earlier build keeps it when a title's
  // number cannot be read.
  std::int32_t transport_matrix_number = 0;
};

}  // namespace tarvo

// The records and constants that interp/small_utilities.h works on, apart from its routines so that
// `Program` can hold them. Small routines that parts all over the program call: the one uniform
// random sequence RANDOM_, free-format lines for listings and traces, and the plain report of a
// routine whose subsystem is not built yet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

// State of the program's one random sequence: 1 at start, 1..2147483646 after every step.
struct RandomState {
  std::int32_t state = 1;
};

}  // namespace tarvo

// Record of the PostScript writer's file name store and unit.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

struct EpsFileNames {
  std::int32_t EPS_UNIT = 28;          // unit on which the PostScript file is written
  std::int32_t EPS_FILE_COUNTER = 0;   // running number of the next automatic file name
  FixedText<255> EPS_FILE_NAME;        // name of the next (or the open) PostScript file
};

}  // namespace tarvo

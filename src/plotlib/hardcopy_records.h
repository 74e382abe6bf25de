// The record of plotlib/hardcopy.h that `Program` holds: HCOP_STATE.
#pragma once

#include "platform/text/fixed_text.h"

namespace tarvo {

struct HcopState {
  bool HCOP_SWITCH = false;                   // FRAME_SWITCH as HCOP last took it
  FixedText<4> HCOP_DEVICE{std::string_view("\0\0\0\0", 4)};  // device word of the last successful opening
};

}  // namespace tarvo

// The record of plotlib/picture_layouts.h that `Program` holds: HPBOX_STATE.
#pragma once

#include "platform/text/fixed_text.h"

namespace tarvo {

// HPBOX_STATE (the part built so far): the device word of the picture begun last.
struct HpboxState {
  FixedText<4> LAST_TAG = "    ";  // device word of the picture begun last
  int PICTURE_KIND = 0;           // layout kind of the picture begun last
};

}  // namespace tarvo

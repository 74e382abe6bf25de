// The records that model/system_definition.h works on, apart from its routines so that `Program`
// can hold them: the state of the new-system dialogue, kept for the whole run.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

struct SysdefState {
  std::int32_t step = 0;  // 0 not under way; 1..5 the answer expected next (particle .. elements)
  // The values of the next element: coupling code, type, subtype, p4, p5, p6, p7, field value;
  // values an answer leaves out keep the previous element's, also from one dialogue to the next.
  OneBased<double, 8> values = [] {
    OneBased<double, 8> v;
    const double initial[] = {0, 2, 1, 0, 0, 20, 20, 0};
    for (int k = 1; k <= 8; ++k) v[static_cast<std::size_t>(k)] = initial[k - 1];
    return v;
  }();
  FixedText<16> label;  // label of the next element
};

}  // namespace tarvo

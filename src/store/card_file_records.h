// The records and constants that store/card_file.h works on, apart from its routines so that
// `Program` can hold them. KARIN: lookup of keyed cards in the card file "card.dat" (file slot 10).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// State of the lookup for the whole run.
struct CardFileState {
  std::int32_t file_state = 0;  // 0 not opened, 1 open, −1 unusable
  std::int32_t position = 0;    // the line (from 0) after the card last returned; 0 after a failed lookup
};

// Card statuses beyond those of the lookup itself.
inline constexpr int CARD_DAMAGED = 6;  // a header or value line does not match its layout

}  // namespace tarvo

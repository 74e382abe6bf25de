// The records and constants that interp/input_protocol.h works on, apart from its routines so that
// `Program` can hold them. The input protocol: copies the lines the user types and the lines macro
// files feed in to up to four registered output units (the command window as a listing, the card
// file "punch" as card images).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int ECHO_UNIT_COUNT = 4;
inline constexpr int ECHO_PREFIX_WIDTH = 72;

// One registered echo unit.
struct EchoUnit {
  std::int32_t unit = 0;   // output unit 1..99; 0 marks a free entry
  std::int32_t level = 0;  // 1 card image; 2 and more a listing; 3 and more also gets mode-3 lines
  std::int32_t width = 0;  // line width in characters, at least 72
};

// The module's saved state for the whole run.
struct InputProtocolState {
  std::array<EchoUnit, ECHO_UNIT_COUNT> ECHO_UNITS;  // all free at start
  FixedText<ECHO_PREFIX_WIDTH> ECHO_PREFIX;          // the pending prefix (a prompt)
  std::int32_t prefix_length = 0;                    // 0..72; 0: no prefix pending
};

}  // namespace tarvo

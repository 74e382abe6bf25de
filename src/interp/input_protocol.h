// The input protocol: copies the lines the user types and the lines macro files feed in to up to
// four registered output units (the command window as a listing, the card file "punch" as card
// images). LOGBUX registers, updates or removes a unit; LOGBUX_ECHO sets the pending prefix (a
// prompt) or writes one echo line. The module only writes, and only to units that are open.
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

// Registers `unit` with `level` and `width` (an already registered unit is updated in place);
// level 0 removes it. A width below 72, a unit outside 1..99, removing a unit that is not
// registered and a fifth unit are ignored.
void LOGBUX(Program& p, int unit, int level, int width);

// mode 1: echo the first n characters of `text` to every registered unit (listing units with the
// pending prefix in front, which is then used up); mode 2: `text` becomes the prefix (n 1..72);
// mode 3: the line without prefix to the units of level 3 or more, dropping the prefix; mode 4:
// like mode 1 without the prefix, which stays pending. n is cut to the length of `text`.
void LOGBUX_ECHO(Program& p, std::string_view text, int n, int mode);

}  // namespace tarvo

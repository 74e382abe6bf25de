// The input protocol: copies the lines the user types and the lines macro files feed in to up to
// four registered output units (the command window as a listing, the card file "punch" as card
// images). LOGBUX registers, updates or removes a unit; LOGBUX_ECHO sets the pending prefix (a
// prompt) or writes one echo line. The module only writes, and only to units that are open.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "interp/input_protocol_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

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

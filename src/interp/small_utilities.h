// Small routines that parts all over the program call: the one uniform random sequence RANDOM_,
// free-format lines for listings and traces, and the plain report of a routine whose subsystem
// is not built yet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "interp/small_utilities_records.h"
#include "platform/fio/items.h"

namespace tarvo {

class Program;

// Next number of the random sequence, in (0, 1] as a single-precision value. A seed above 0
// restarts the sequence from that seed first; 0 or below continues it. (Park and Miller's
// minimal standard generator with multiplier 48271, by Schrage's method.)
float RANDOM_(Program& p, std::int32_t seed);

// Sounds a tone of `frequency` Hz for `duration` ms, then waits `pause` ms when pause > 0.
void BEEP(Program& p, int frequency, int duration, int pause);

// Date (year·10000 + month·100 + day) and time (hour·10000 + minute·100 + second) of the last
// change of file `name` (trailing blanks cut), in local time. Returns 1 when the file was found;
// otherwise 0 with the date 19421208 and the time 53000.
int FILESTEMPEL(Program& p, std::string_view name, std::int32_t& date, std::int32_t& time);

// Writes `items` in free (list-directed) form into LINE_BUFFER from line 1 and prints the
// records written with ZEISIG in `mode`. Returns the number of records printed.
int show_list(Program& p, std::initializer_list<fio::OutItem> items, int mode = 0);

// One diagnostic trace line in free form on the default text output (not through LINE_BUFFER).
void trace_list(Program& p, std::initializer_list<fio::OutItem> items);

}  // namespace tarvo

// Macro files on the units that the command reader gives its macro levels (51..57).
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Connects `unit` to the existing file `name` (trailing blanks cut) for reading. Returns 0 when it
// is open, −1 when no such file exists, otherwise the I/O status of the open.
int WJ_OPEN(Program& p, int unit, std::string_view name);
// Closes `unit` and returns the unit number.
int WJ_CLOSE(Program& p, int unit);

}  // namespace tarvo

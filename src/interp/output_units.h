// The registry of text output files: every file the program writes itself is opened and closed
// through EPS_OPEN and EPS_CLOSE on a unit 0..99 of the record I/O layer, whose unit table is the
// registry. Misuse of a unit is reported as an internal error line, and the program goes on.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Opens `name` (trailing blanks cut) on `unit` as a formatted sequential text file, record length
// 1024, rewritten from its start or created. A unit outside 0..99 is reported and replaced by 99,
// in the caller's variable too; a unit in use is reported and closed first. A blank name asks the
// user for the file. Returns 0 when the file is open, else the I/O status.
int EPS_OPEN(Program& p, int& unit, std::string_view name);
// Closes `unit` (the file stays). A unit that is not open is reported, and ERR_UNIT_NOT_OPEN
// returned. Otherwise the status of the close.
int EPS_CLOSE(Program& p, int unit);
// Whether `unit` is connected to a file.
bool EPS_ISOPEN(Program& p, int unit);

}  // namespace tarvo

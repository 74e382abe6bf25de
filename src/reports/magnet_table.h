// The magnet table: every switched-on quadrupole and dipole with its geometry, its field at the
// local momentum and the field limits of its attribute set, as a text table, a CSV table or both.
#pragma once

#include <string>

namespace tarvo {

class Program;

// mode 1 text on unit1; 2 CSV (decimal comma) on unit1; 3 text on unit1 and CSV (comma) on unit2;
// 4 and 5 as 2 and 3 with a decimal point. Any other mode writes nothing. Returns 0.
int MAGTAB(Program& p, int unit1, int unit2, int mode);

// The raw CSV row compacted: a run of blanks becomes one ";", "?" an empty field, "." the decimal
// mark. `line` is changed in place; returns the length of the compacted record.
int CSVZ(std::string& line, bool decimal_comma);

}  // namespace tarvo

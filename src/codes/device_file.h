// The beam-alignment device file (".mba"): MR_X_IMPORT reads its device lines into CENTERING_DATA
// and gives the profile grids their signs (PG_VORZ); MBA_TEST checks the rows against the current
// beam line and rebuilds the beam-alignment menu; MBA_OK tests one row quietly.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Reads the file on `unit`; mode 1 replaces the rows, any other mode appends. A device line before
// any format line, or one that does not read with the format, is reported with its line number and
// then nothing of the file is taken: rows, current row and grid signs stay as they were. Returns 0.
int MR_X_IMPORT(Program& p, int unit, int mode);
// Sets parameter 8 of the monitor of `type` (29 horizontal, 30 vertical) labelled `name` (or its
// partner of that type) to the grid sign of its plane, negated for sign "-".
void PG_VORZ(Program& p, char sign, std::string_view name, int type);
// Checks every row: required devices named, every name a label of the line. Marks rows, rewrites
// the display texts and the beam-alignment menu; `report` 1 also notes the rows that fit. Returns 0.
int MBA_TEST(Program& p, int unused, int report);
// True when row n exists and every device it names is a label of the line.
bool MBA_OK(const Program& p, int n);

}  // namespace tarvo

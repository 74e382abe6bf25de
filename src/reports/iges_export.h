// The IGES export of the floor layout (export letter "I"): the IGES file, its positions listing,
// table and CSV (IGES, TABCSV), and the reference-point list (IGES_REFP). The walk over the floor
// positions needs the floor-plan geometry of the beam-line plots (ELPIS), which is not built yet:
// IGES and IGES_REFP report that and write nothing.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// The export dispatcher sets IGES_STATE.file_name (the name without its folder) and opens the
// units; the listing unit is not used. Returns 0 when the export was written, −1 when not available.
int IGES(Program& p, int igs_unit, int listing_unit, int table_unit, int csv_unit, int mode);
// The reference-point list of the export on `unit`. Returns 0, −1 when not available.
int IGES_REFP(Program& p, int unit, int mode);
// One positions-table line: all of `line` (150 characters) to the table unit, its CSV_TAB form
// (used length) to the CSV unit.
void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit);

}  // namespace tarvo

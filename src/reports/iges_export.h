// The IGES export of the floor layout (export letter "I"): IGES walks the line over the floor
// (ELPIS) and writes the IGES file, the positions listing (PostScript pages) and the positions table
// with its CSV form. The reference-point list of the same export is IGES_REFP (reference_points.h).
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// One positions-table line: all of `line` (150 characters) to the table unit, its CSV_TAB form
// (used length) to the CSV unit.
void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit);

// The export on the open units (the listing goes to the next PostScript file name; `listing_unit` is
// not used); the mode digit (mode mod 10) chooses the site frames. Returns 0.
int IGES(Program& p, int iges_unit, int listing_unit, int table_unit, int csv_unit, int mode);

}  // namespace tarvo

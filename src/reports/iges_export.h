// The IGES export of the floor layout (export letter "I"). Built so far: the positions-table line
// writer TABCSV. The export itself (IGES) and its reference-point list (IGES_REFP) walk the floor
// positions of the beam-line plots (ELPIS), which are not built yet; until then the export
// dispatcher has no writer for them and says so.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// One positions-table line: all of `line` (150 characters) to the table unit, its CSV_TAB form
// (used length) to the CSV unit.
void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit);

}  // namespace tarvo

// The reference-point table: REFP lists entrance, centre and exit points of elements in floor
// coordinates as text lines, a CSV file (command path), paged PostScript files and a point set of
// element records in the top slots of the element table; IGES_REFP walks the whole line and lists
// the points of its magnets, monitors and other elements for the IGES export.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// One request of a list (mode −1 open, −2 export the point set and close, −3 close, 100 next
// PostScript file, 10·t + k: k 0 a gap, 1 entrance, 2 centre, 3 exit of `element`; element 0 takes
// the element position as it stands). A call on the general output unit is the command path.
void REFP(Program& p, int unit, int mode, int element, std::string_view label, std::string_view comment);

// The reference-point list of the IGES export on `unit` (open), named after `csv_name` without its
// last four characters plus "txt"; an export mode above 10 also exports the point set. Returns 0.
int IGES_REFP(Program& p, int unit, int mode, std::string_view csv_name);

}  // namespace tarvo

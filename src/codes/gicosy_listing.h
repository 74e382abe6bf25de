// The reader of a GICOSY result listing: the lines after the " **" marker become system "GICO"
// with the reference particle and start beam of the listing's beam record and the drifts and
// magnets of its element records. The listing is parsed in full first; a fault (no marker, no beam
// record, an unreadable field, a record past the last line, a zero aperture or rigidity, too many
// elements) names its file line with LESEFEHLER and nothing of the program changes.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Reads the listing from `unit`, open for sequential formatted reading; `text` is not used.
// Returns 0 (also when the listing is refused).
int GICOSY_EIN(Program& p, std::string_view text, int unit);

}  // namespace tarvo

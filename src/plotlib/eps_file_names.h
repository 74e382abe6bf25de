// The name store and unit of the PostScript writer: the name of its next file (EPS_SET_FILE_NAME,
// EPS_GET_FILE_NAME, with an automatic name "fNNN.eps" for a blank one) and the unit on which it
// writes (EPS_GET_UNIT), which the export uses to write into an open PostScript file.
#pragma once

#include <string>
#include <string_view>

#include "plotlib/eps_file_names_records.h"

namespace tarvo {

class Program;

// Takes `name` as the name of the next PostScript file; a name whose first character is a blank
// becomes "f", the counter in three digits (more past 999) and ".eps", and the counter goes up by one.
void EPS_SET_FILE_NAME(Program& p, std::string_view name);
std::string EPS_GET_FILE_NAME(const Program& p);
int EPS_GET_UNIT(const Program& p);

}  // namespace tarvo

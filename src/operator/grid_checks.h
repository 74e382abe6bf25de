// The grid check table (one marker per profile grid: asked the first time since the last clearing?)
// and the test read-out of a typed control-system parameter with the beam value "E_SOURCE".
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// flag 0 clears the markers (result 0). Otherwise 1 for the first call of a listed grid since the
// clearing, −1 for a later one, 0 for a name not in the table.
int CHECKPG_BUTT(Program& p, std::string_view name, int flag);
void M_TESTAUSGABE(Program& p);

}  // namespace tarvo

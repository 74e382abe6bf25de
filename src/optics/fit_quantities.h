// AUSG: the value of a fit quantity for the current optics. The fit issue builds it; until then it
// reports that it is not available and gives 0.
#pragma once

namespace tarvo {

class Program;

// Value of the fit quantity with constraint codes i and j for the current optics. i = 0 starts a
// new evaluation pass (quantities computed on demand are forgotten) and gives 0.
double AUSG(Program& p, int i, int j);

}  // namespace tarvo

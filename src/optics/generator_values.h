// TFUN: the value of a function generator at a time, from the segments that the preparation pass
// builds in FGEN_TABLE.
#pragma once

namespace tarvo {

class Program;

// Value of generator n (1..8) at time t in s (the fixed generator time in time mode 0). Updates the
// generator's current segment. A generator number outside 1..8 gives 1 (no effect on a strength).
double TFUN(Program& p, int n, double t);

}  // namespace tarvo

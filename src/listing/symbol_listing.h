// The listing of the symbolic variables (ASYM): a header line and one line per symbol, in the
// layout of the confirmation line of a new symbol.
#pragma once

namespace tarvo {

class Program;

// Lists symbols max(1, from)..min(count, to); nothing at all while no symbol is defined.
void ASYM(Program& p, int from, int to);

}  // namespace tarvo

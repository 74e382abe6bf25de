// Tool 25 of the test command: the nominal particle recomputed at the design rigidity, or the
// design particle set to the ring's transition energy.
#pragma once

namespace tarvo {

class Program;

void design_and_transition(Program& p);

}  // namespace tarvo

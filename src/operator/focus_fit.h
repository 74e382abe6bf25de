// The focus fit of the second edition's menu "Fokus": two quadrupoles fitted so that the squared
// beam sizes at a focus detector equal the square of the control system's focus (M_FOKUS_FIT) or
// of a fixed focus (M_FOKUS_FIT_2 .. _6).
#pragma once

namespace tarvo {

class Program;

void M_FOKUS_FIT(Program& p);
// The fixed-focus actions; n = 2..6.
void M_FOKUS_FIT_N(Program& p, int n);

}  // namespace tarvo

// RESKOF: the first-order driving coefficient of the betatron resonance M·Qh + N·Qv = P from the
// thin multipoles of the ring, and the width-like value "dele".
#pragma once

#include <array>

namespace tarvo {

class Program;

// K: the complex coefficient (real, imaginary part); dele: the width-like value. |M| or |N| above 6:
// nothing computed, K and dele unchanged (result 0). Returns 0, or the number of the message that
// refuses a plane without a periodic solution (K and dele unchanged). trace > 1 lists every
// contributing element on the standard output.
int RESKOF(Program& p, int M, int N, int P, std::array<double, 2>& K, double& dele, int trace);

}  // namespace tarvo

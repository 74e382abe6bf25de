// Two checks of the test-tool module that no command reaches: MADEIRA, the table of the periodic
// optical functions of a ring element by element, and EMIL, the decoupling of a 6 x 6 phase-space
// matrix by pairwise shear transformations.
#pragma once

#include <span>

namespace tarvo {

class Program;
struct Matrix6;

// Writes the table on `unit`. Returns the positive status of a failed closed-orbit search, 10 +
// sx + 2·sy for an unstable plane (sx, sy the plane flags, 1 stable), else 0.
int MADEIRA(Program& p, int unit);

// mode 1: decouples the leading n x n block of `a` in place (n ≤ 6) and keeps the transformation
// T; any other mode: a := T·a·Tᵀ.
void EMIL(Program& p, Matrix6& a, int n, int mode);

}  // namespace tarvo

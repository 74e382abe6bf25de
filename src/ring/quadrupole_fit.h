// QFIT: the quick fit. It chooses its variables by the standard-variable search backwards from an
// end element, enters one or two constraints, runs the fit and (for a positive end argument) puts
// the user's fit definition back afterwards, so that only the changed element values remain.
#pragma once

namespace tarvo {

class Program;

// mode 1: the two nearest quadrupoles, constraints (index, target2) in row 1 and (code, target1)
// in row 2 (matrix codes, weight 10); 2/3: one horizontal/vertical steerer or dipole, result
// constraint (code, index) = target1; 4/5: two steerers or dipoles of the plane, (code, index) =
// target1 and (code, index + 1) = target2. search: the search mode of VSTD, negative = use the
// caller's variables. |end|: end element; end > 0 also keeps and restores the fit definition.
// A target NO_VALUE takes the current value. status: 0 nothing to fit, or converged with no
// element reported; negative: converged, minus the element the last search reported; 1..4 the
// fit's failure status (2 also for a mode outside 1..5).
void QFIT(Program& p, int mode, int search, int end, int code, double target1, int index, double target2, int& status);

}  // namespace tarvo

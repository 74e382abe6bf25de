// The floor-plan walk of the beam-line plots as the element table uses it. The plots issue builds
// it; until then each routine reports that it is not available and fails.
#pragma once

#include <array>

#include "plots/floor_plan_records.h"

namespace tarvo {

class Program;

// Floor position of element iel: r1, r2 the two floor coordinates, r3 the third, r4 the direction
// angle in radians, r5 and r6 further direction values; imode modulo 10 chooses the point (1 centre,
// 2 exit, 3 entry). Returns 0 when the position was computed.
int LOCUS(Program& p, int iel, int imode, std::array<double, 6>& r);
// Centre mark i: subtracts the averaged dipole centre from its parameters 5 and 4. Returns 1 when
// it changed the element, 0 when not (also when not available).
int MAMITT(Program& p, int i);
// Sets the position parameters of the position marks from the floor position. Returns 0 when done.
int ISTPOS(Program& p);

}  // namespace tarvo

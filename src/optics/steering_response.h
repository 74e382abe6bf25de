// SCANBER: how much a steering multipole moves the beam at the end element, from a run of the
// stretch behind it.
#pragma once

namespace tarvo {

class Program;

// value := 0 and result 0, except when 1 < element < end element and either j is 1 or 2 and the
// element is a multipole (type 21) or j is 3 or 4 and it is a skew multipole (type 22): then the
// stretch from element + 1 to the end element is tracked (ellipse mode, dimension 4, multipoles off)
// and value := R(j, 2) (type 21) or R(j, 4) (type 22) of the stretch times the element's strength;
// the result is j.
int SCANBER(Program& p, int element, int j, double& value);

}  // namespace tarvo

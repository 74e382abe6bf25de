// TRAFEEKO: the weights of two monitors behind a kicker.
#pragma once

namespace tarvo {

class Program;

// For a multipole i (type 21; 22 skew) followed by two monitors j < k of the matching plane (types
// 29; 30): the weights c1, c2 with c1·R12(i→j) + c2·R12(i→k) = −1000 and c1·R22(i→j) + c2·R22(i→k)
// = 0 (plane y for the skew kicker). Returns 0, or 302 (c1, c2 unchanged) for a wrong combination
// of elements or monitors with equal responses.
int TRAFEEKO(Program& p, int i, int j, int k, double& c1, double& c2);

}  // namespace tarvo

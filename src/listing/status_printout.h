// PARADE: the status printout of the batch run, one section per call on the caller's unit:
// 1 beam and particle, 2 fit constraints, 3 start and end beam, 4 reference path and transfer
// matrix, 5 fit derivative matrix, 6 ring summary, 7 closed orbit, 8 working line, 9 tune scan,
// 10 particle sets. VAFORM fits a number into a narrow field with as many decimals as fit.
#pragma once

#include <string>

namespace tarvo {

class Program;

// Writes section k (2..10; any other value section 1) to `unit`.
void PARADE(Program& p, int k, int unit);

// The number x right-aligned in n (4..16) columns with as many decimals as fit, or nines when it
// does not fit; n blanks for any other n.
std::string VAFORM(float x, int n);

}  // namespace tarvo

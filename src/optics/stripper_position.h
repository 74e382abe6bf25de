// STRI_POS: a stripper with a positive parameter 4 acts at a random point of a stretch of that
// length behind it; each particle of a cloud is run in three parts: up to its stripping point,
// through the stripper alone, and on to the end element.
#pragma once

namespace tarvo {

class Program;

// n > 0 prepares for the stripper at table index n; n ≤ 0 runs one particle (the start ray of
// BEAM_STATE) with its own random stripping point. Returns 0 when done, 1 when the matrix engine
// could not run (the table is left as it was before the call), 2 when no stripper was prepared.
int STRI_POS(Program& p, int n);

}  // namespace tarvo

// Entry points of the matrix engine that the element table calls. The engine itself is built by
// its own issue; until then each entry reports that it is not available and returns status 1.
#pragma once

#include <array>
#include <vector>

namespace tarvo {

class Program;

// Full recalculation of the transfer matrices and the beam along the line (or continuation of a
// stopped run). Returns 0 when the run was made.
int MATRIX(Program& p);
// Continues a stopped run at `element`, or starts one there; mode 1: stop after one element,
// end element 20000; mode 2: run to `element`; mode 3: no run limit. Returns 0 when the run was made.
int MATRIX_RUN(Program& p, int element, int mode);
// ray_out := cached transfer from the line start to the end of `element` applied to ray_in.
// Returns 0 when the cache was used.
int MATROSE_TRANS(Program& p, int element, const std::array<double, 6>& ray_in, std::array<double, 6>& ray_out);

// The beam as SAVLES keeps it for its caller.
struct KeptBeam {
  std::vector<double> values;  // beam matrix, start ray, emittances and particle data
};
// mode 1: keep the beam in `store`; mode 3: install the kept beam as start beam with the direction
// of motion reversed. Returns 0 when done.
int SAVLES(Program& p, int mode, KeptBeam& store);
// Reloads the start beam into the engine (after the calculation mode changed). Returns 0 when done.
int EKEL_START(Program& p);

}  // namespace tarvo

// AUSG: the value of one fit quantity for the current optics, named by its constraint codes
// (i, j). Quantities are evaluated in sweeps: AUSG(0, mode) starts one, then one call per fit row
// in row order. Values are in the units of the system's input and listings: positions in mm,
// angles in mrad (the engine's slopes in rad are converted), beta functions in m.
#pragma once

namespace tarvo {

class Program;

// i = 0 starts a sweep (mode j: 0 fit evaluation with the inverse-beta substitution, else plain
// values) and gives 0. Otherwise the value of quantity (i, j); a value that cannot be computed
// (a refused run, a closed orbit not found, a service not available) gives 0 and marks the sweep
// failed (FIT_STATE.quantities.failed), after one error line per sweep.
double AUSG(Program& p, int i, int j);

// Factor that turns engine units of coordinate k (1..6) into the system's units: 1000 for the
// angles x' and y' (rad → mrad), 1 otherwise.
double coordinate_unit(int k);
// Factor that turns quantity (i, j) from engine units into the system's units: u(i)·u(j) for a
// beam-matrix element, u(i)/u(j) for a transfer-matrix element, u(i) for a beam edge, u(j) for the
// ray and orbit codes 101, 106 and 107, 1 for everything else.
double quantity_unit(int i, int j);

}  // namespace tarvo

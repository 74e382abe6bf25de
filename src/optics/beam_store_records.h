// The records and constants that ring/beam_store.h works on, apart from its routines so that
// `Program` can hold them. The beam store: SAVLES keeps a complete beam state in a store of its
// caller (the beam at the end of the line, or the start beam) and installs a kept state as the new
// start beam, optionally reversed in direction; ZRUK traces a trajectory back through the line to
// the start trajectory that arrives at it.
#pragma once

#include <vector>

namespace tarvo {

class Program;

// A beam kept by SAVLES (BEAM_STORE, values numbered from 1): 1..42 the columns 1..6 of the 7x7
// beam matrix (value 7(j − 1) + i is S(i, j), row 7 the start ray), 43 and 44 the emittances,
// 45 minus the kinetic energy in MeV/u (a value ≥ 0 is a velocity in percent of c), 46 the mass
// number, 47 the charge state, 48 the beam current, 50..55 the start trajectory.
struct KeptBeam {
  std::vector<double> values;  // at least 55 values once something was kept
  bool filled = false;         // something was kept in this store
  double flight_time = 0.0;    // s, time of the kept beam (the end time, or the start time)
};

// Outcomes of SAVLES.
enum BeamStoreStatus : int {
  STORE_DONE = 0,
  STORE_EMPTY = 1,   // restore from a store that holds nothing: text 115 has been printed
  STORE_FAILED = 2,  // the run that forms the beam to keep was refused; nothing kept
};

}  // namespace tarvo

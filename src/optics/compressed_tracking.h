// MATRIK: turn-by-turn tracking of one particle through a compressed line, where the linear
// stretches stand as external and transport matrix elements and only thin multipole kicks,
// bunchers and slits remain. The particle is the reference trajectory of BEAM_STATE.
#pragma once

namespace tarvo {

class Program;

// Outcomes of MATRIK.
enum TrackingStatus : int {
  TRACK_DONE = 0,         // all turns completed
  TRACK_LOST = 1,         // stopped at a slit (LOSS_ELEMENT set) or beyond five times the plot ranges
  TRACK_UNSUPPORTED = 2,  // an element the tracker cannot apply (an error line has been written)
};

// Tracks the start ray over the turn count from the first element (later turns from element 2)
// to the end element. `stop_element` receives the element at which the tracking stopped (lost or
// refused), 0 when all turns were completed.
void MATRIK(Program& p, int& status, int* stop_element = nullptr);

}  // namespace tarvo

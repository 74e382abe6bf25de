// DYNAPERT: the dynamic aperture of the ring from the stored particle sets.
#pragma once

namespace tarvo {

class Program;

// Moves every handled point of every set, along the ray from its set's centre, onto the boundary
// between particles that survive `nturn` periods and particles that are lost (ten halvings of the
// step), and prints the boundary count and the enclosed area of the last set.
void DYNAPERT(Program& p, int nturn);

}  // namespace tarvo

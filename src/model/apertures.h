// ELAPER: how far the beam may extend on the two sides of the axis at an element's entrance and
// exit, for one of the aperture kinds 1..8 of the envelope diagrams.
#pragma once

namespace tarvo {

class Program;

// mode 1..7: kind = mode; 0 or above 7: the current diagram kind; negative: kind = −mode (−2 the
// horizontal, −3 the vertical plane). out1/out2 the first and second limit at the entrance,
// out3/out4 at the exit, in mm. No limit is 0.0 for a mode of 0 or more and 3.33e33 for a negative
// one. Elements that read an attribute set leave it as the current set.
void ELAPER(Program& p, int i, int mode, double& out1, double& out2, double& out3, double& out4);

}  // namespace tarvo

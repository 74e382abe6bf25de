// POV_GEN: the beam line as a scene for the POV-Ray ray tracer: "POV-Ray.pov" with one object per
// element at its floor position, and its light and camera include "POV-Ray_lica.inc" when missing.
#pragma once

namespace tarvo {

class Program;

// Writes both files in the current working folder. The six values are not read (the callers
// pass NO_VALUE and five zeros).
void POV_GEN(Program& p, double a, double b, double c, double d, double e, double f);

}  // namespace tarvo

// The phase-plane display code: one integer P A3 B3 A4 B4 A5 B5 A6 B6 that names the plane order P
// and the abscissa and ordinate codes of the standard phase-space windows 3 to 6. It is how the
// standard view is kept with a system in the library.
#pragma once

namespace tarvo {

class Program;

inline constexpr int DEFAULT_DISPLAY_CODE = 212341356;

// Decodes `code` (0 or below: the default) into windows 3..6 of PHASE_DISPLAY, sets its window
// count to 4 and, when the code has a ninth leading part, the plane order.
void RPMOD(Program& p, int code);
// Sets the plane order from three switches for the horizontal, vertical and longitudinal plane
// (below 0 counts as 0, above 1 as 1); all three off changes nothing.
void RPMOD_PLANES(Program& p, int h, int v, int l);
// Packs the plane order and windows 3..6 into the display code.
int RPMOD_ENCODE(const Program& p);

}  // namespace tarvo

// The phase-plane display code: one integer P A3 B3 A4 B4 A5 B5 A6 B6 that names the plane order P
// and the abscissa and ordinate codes of the standard phase-space windows 3 to 6. It is how the
// standard view is kept with a system in the library.
#pragma once

namespace tarvo {

class Program;

inline constexpr int DEFAULT_DISPLAY_CODE = 212341356;
inline constexpr int EARLIER_DISPLAY_CODE = 212340000;  // the earlier build's default (windows 1 to 4)

// Decodes `code` (0 or below: the default) into windows 3..6 of PHASE_DISPLAY, sets its window
// count to 4 and, when the code has a ninth leading part, the plane order.
void RPMOD(Program& p, int code);
// Sets the plane order from three switches for the horizontal, vertical and longitudinal plane
// (below 0 counts as 0, above 1 as 1); all three off changes nothing.
void RPMOD_PLANES(Program& p, int h, int v, int l);
// Packs the plane order and the four decoded windows (3..6; 1..4 in the earlier build) into the
// display code.
int RPMOD_ENCODE(const Program& p);
// Sets window w (1..8) to abscissa a and ordinate b: an abscissa of two digits sets the density
// flag, a negative code the negative flag; an ordinate outside −9..9 leaves the ordinate. The first
// argument has no effect.
void RPMOD_WINDOW(Program& p, int x, int w, int a, int b);
// The plane kind of a coordinate pair: 1 for x/x', 2 for y/y', else 0.
int phase_plane_kind(int a, int b);

}  // namespace tarvo

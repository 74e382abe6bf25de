// The phase-space work of the ring: rays tracked turn by turn into particle sets, the fixed point
// of the one-turn map with its separatrix arms, the separatrix area, the jump over the septum, the
// septum bar, the multipole list of the fixed-point log and the icon bar of the fixed-point window.
// All tracking runs the compressed-line tracker MATRIK with a borrowed period count.
#pragma once

namespace tarvo {

class Program;

// Tracks the start ray `nturns` steps of `nper` periods (below 1: the ring's period count) and
// stores the displayed coordinates of each step as a set of kind 1; first = 0 starts the store
// afresh, otherwise the set is appended behind the last set VAZIZA wrote. Stops at a failed pass or
// beyond five times the phase-space range. The start ray is left at the last stored point.
void VAZIZA(Program& p, int first, int nturns, int nper);
// Carries every set's points (of pair kinds the images) `nper` periods further, in place.
void TRAHAM(Program& p, int nper);
// The closed orbit as fixed point, its period images (kind 2) and, when unstable, the two
// separatrix arms (kind 3) of nplus and nminus turns. status out: 0 unstable, 1 stable, 2 no
// closed orbit (the store untouched).
void FIXPU(Program& p, int nplus, int nminus, int& status);
// The area of the triangle of three single-period images of the fixed point, divided by π (mm·rad).
double SEPARATRIXFLECHE(Program& p);
// One pass from the septum (x = xs, x' = the septum angle): the septum bar, the half jump, the jump
// per turn and the separatrix area into FIXI_STATE; mode 1 prints the result line.
void JUMPER(Program& p, float xs, int mode);
// The named multipoles with their strengths for unit rigidity into the fixed-point log.
void MULTAUS(Program& p);

// Opens the fixed-point log (file slot 18) when it is not open and returns its unit.
int fixed_point_log_unit(Program& p);

}  // namespace tarvo

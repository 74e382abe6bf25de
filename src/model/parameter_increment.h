// IELE, the additive twin of KELE: adds an increment to parameter 4..8 of an element (with the
// pole-face chain of split dipoles, the geometry-keeping length change of quadrupoles and solenoids,
// and the coupled partner), and KORELE, which couples two elements.
#pragma once

namespace tarvo {

class Program;

// Adds d to parameter k (4..8, plus 10 to keep the geometry) of element i (table index). Refusals
// print messages 125, 126 or 127. A call that changes something closes its own undo step and marks
// the results for recalculation.
void IELE(Program& p, int i, int k, double d);
// Couples elements i and j (table indices; j from a negative typed number asks for the opposite
// sense) through their coupling codes 500 ± partner. Returns 0, or 129 when refused: partners
// beyond table position 396, the line start, an element with itself, and an opposite-sense pair
// with a partner beyond 296 (its code 500 − m would not read as a coupling).
int KORELE(Program& p, int i, int j);

}  // namespace tarvo

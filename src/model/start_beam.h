// The start beam: EKEL builds the 6x6 second moments of BEAM_MATRIX from the entered ellipse
// values and the emittances; EKEL_START loads the start beam into the engine by calculation mode.
#pragma once

namespace tarvo {

class Program;

// Builds S(1..6, 1..6) of BEAM_MATRIX from column 7 (e1..e7) and the emittances. A plane with a
// positive emittance and an entered width of 0 is refused with an error line and left unchanged.
void EKEL(Program& p);
// Loads the start beam of TRANSFER_MATRICES: the 6x6 moments (ellipse mode, with the start
// half-widths) or the start ray in column 1 (single-particle mode, with the start dispersion);
// nothing in cloud mode. Returns 0.
int EKEL_START(Program& p);

}  // namespace tarvo

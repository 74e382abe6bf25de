// MATRIX_W: the particle-cloud transport. Every particle of the start cloud is tracked with its own
// species and energy (in blocks of particles through a plain line of the common magnets, else on
// its own), and its end coordinates (or the coordinates where it was stopped) go into the
// transported cloud with a status word that marks lost particles. In the
// ellipse and single-particle modes the same call runs the engine (or the compressed-line
// tracker) once over the requested turns.
#pragma once

namespace tarvo {

class Program;

// mode 0: reset (the transported cloud := the start cloud, or the beam := the start beam);
// mode > 0: track the compressed line over `mode` turns; mode < 0: track the uncompressed line
// over −mode turns.
void MATRIX_W(Program& p, int mode);

}  // namespace tarvo

// TRANS_EL: one bending magnet with its pole faces (and the sextupoles at them) exchanged for a
// transport matrix element whose map the TRANSPORT program computed, and exchanged back.
#pragma once

namespace tarvo {

class Program;

// On a dipole: checks first (not element 1, a free matrix number 3..10, room for the copy, a
// usable deck name in a writable program folder), writes the deck, runs TRANSPORT and reads its
// listing; only when all of that succeeded is the group parked and its copy with the matrix
// element inserted behind it. On a transport matrix element: deletes it with its faces and unparks
// the dipole group before it (refused when there is none). On a quadrupole: a note. Returns i for
// types 3, 5, 6 and 32, else 0 (nothing done, nothing shown).
int TRANS_EL(Program& p, int i);

}  // namespace tarvo

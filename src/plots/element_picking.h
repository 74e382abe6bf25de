// Element picking by position: the element under a click in the envelope window (EL_IDENT, by path
// position and aperture) and the element nearest to a click in the floor-plan window (POSIDENT,
// by a pick pass over the window's display list, in which PROXIPU keeps the nearest record).
#pragma once

#include "model/element_walk.h"

namespace tarvo {

class Program;

// The element under the click of CLICK_STATE in the envelope window. Returns 1 and its table index
// in iel, with its record (entrance position, length) left in ELEMENT_WALK; 0 and iel = 0 when no
// element is there.
int EL_IDENT(Program& p, int& iel);
// The element nearest to the click in the floor-plan window. Returns 1 with its number in iel and
// its record in ELEMENT_WALK; 0 when the pick pass found none.
int POSIDENT(Program& p, int& iel);
// mode 0 starts a pick pass at the click; mode > 0 offers `rec` as a candidate; mode < 0 copies
// the nearest record into `rec`. Returns the table index of the nearest record (0: none yet).
int PROXIPU(Program& p, int mode, WalkRecord& rec);

}  // namespace tarvo

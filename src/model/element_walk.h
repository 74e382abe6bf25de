// The one element walk: hands the beam line out in the order the beam passes it, one table index
// per call of NEXTEL, with block repetitions, mirrored blocks and references expanded and tool
// boxes jumped over. ELEMENT_WALK publishes the element delivered last; the matrix engine and the
// block pairing of the preparation pass borrow its level stacks.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "model/element_walk_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Sets up a new walk from `from` to `to` (see the element walk's rules); a walk under way is abandoned.
void NEXTEL_START(Program& p, int from, int to, int level, int mode);
// The table index of the next element of the walk, or 0 when the walk is over.
int NEXTEL(Program& p);
// Widens from..to so that the range neither begins nor ends inside a block definition or tool box.
void VOBIS(Program& p, int& from, int& to);

}  // namespace tarvo

// ELPICK: the element a device name of the beam-alignment table stands for, by its label or by a
// counted occurrence "#n" of an element type.
#pragma once

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Element number − 1 of the element `name` names, 0 when none. A name holding "#" and a signed
// count n picks the n-th element of type code `type` from the start (n > 0) or from the end
// (n < 0) and is overwritten with that element's label; a count past the elements of that type
// gives 0 and leaves the name. Any other name is a label looked up from element 1.
int ELPICK(Program& p, FixedText<16>& name, int type);

}  // namespace tarvo

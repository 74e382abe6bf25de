// The acceptance of the line: AUGIAS carries a large square of each plane step by step through the
// line, cuts it at every aperture relative to the orbit and maps the rest back to the entrance.
#pragma once

namespace tarvo {

class Program;

// status: 0 computed; 1 an aperture leaves no opening; 2 the node pool is used up or a chain broke.
void AUGIAS(Program& p, int& status);

}  // namespace tarvo

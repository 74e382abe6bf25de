// The device list of the online mode: the elements of the beam line with their extended labels (the
// control-system parameter names of their devices), a profile monitor together with its partner
// monitor of the other plane.
#pragma once

namespace tarvo {

class Program;

// Lists the elements max(first, 2) .. min(last, count) that `mode` selects: 1 every element, 2 those
// with a label, 3 those with a label and a first extended label; any other mode none.
void DSM_LISTE(Program& p, int mode, int first, int last);
// The lines of element e: its first-label line; for a monitor (type 29 or 30) also its second-label
// line and the lines of its partner of the other plane.
void AUSSI(Program& p, int e);

}  // namespace tarvo

// The parked list SPARTA: a compact working list in place of the user's line, one of the compressed
// forms of the element list (see ring/compression.h for the others and their common undo).
#pragma once

namespace tarvo {

class Program;

// SPARTA(mode, margin): mode ≥ 1 in state 0 parks the user's list and builds the compact working
// list with `margin` free positions between the two; mode 0 in state 3 restores it.
void SPARTA(Program& p, int mode, int margin);

}  // namespace tarvo

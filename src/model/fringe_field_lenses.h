// QULIN: inserts around the quadrupoles of a stretch groups of fringe-field lenses (thin
// multipoles of subtype 9 with a short quadrupole section and a short drift section between them), or
// removes all fringe-field lenses of a stretch and joins what they separated.
#pragma once

namespace tarvo {

class Program;

// from, to: table indices; mode 1 inserts, 0 removes, other values only clear the undo journal.
// Returns 0, or 1 when the table has no room for the lenses (nothing inserted).
int QULIN(Program& p, int from, int to, int mode);

}  // namespace tarvo

// The refusals that keep a parked line whole while the line is compressed (message 165).
#pragma once

namespace tarvo {

class Program;

namespace commands {

// While the user's line lies parked beyond the element count (SPARTA, MKOMP), anything that adds
// elements or stores the system would lose it. Returns true when the command is refused.
bool refused_when_parked(Program& p);
// While compressed, a change that would reach table position `last` behind the period end, where
// the parked elements of the line lie. Returns true when the command is refused.
bool refused_beyond_period_end(Program& p, int last);

}  // namespace commands
}  // namespace tarvo

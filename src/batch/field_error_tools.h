// Tool 12 of the test command: systematic and random multipole field errors of a magnet range put on
// the thin multipoles beside each magnet, or the sextupole multipoles of a range scaled by a factor.
// The earlier build's tool 12 instead computes the two kicker weights of TRAFEEKO for three elements.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

// Returns true when the tool leaves through the common end (the preparation pass).
bool multipole_field_errors(Program& p, const ToolArgs& x);
// The earlier build's tool 12; always leaves through the common end.
void kicker_weights(Program& p, const ToolArgs& x);

}  // namespace tarvo

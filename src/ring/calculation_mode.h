// The calculation modes of the optics engine: ELLI (the beam as an ellipse), EINZ (single particle)
// and PUMA (particle cloud tracked over a number of turns). Each switches the mode and what goes
// with it; the dispatcher marks the results for recalculation.
#pragma once

namespace tarvo {

class Program;

// Ellipse mode: the space-charge flag follows the beam current, the start beam is reloaded, and a
// beam particle that only PUMA switched on is switched off again. Returns 0.
int ELLI(Program& p);
// Single-particle mode, as ELLI without space charge. Returns 0.
int EINZ(Program& p);
// Particle-cloud mode with `turns` (the cloud transport's mode): the beam particle is switched on,
// the cloud is marked for transport when the mode changes, a cloud is generated when none exists,
// and the start trajectory is taken from the cloud's reference particle. Returns 0.
int PUMA(Program& p, int turns);

}  // namespace tarvo

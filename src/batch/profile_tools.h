// Tool 4 of the test command: the beam determination from measured profiles step by step (the
// phase-space polygon, its ellipse, the beam from two or three profiles).
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

void profile_steps(Program& p, const ToolArgs& x);

}  // namespace tarvo

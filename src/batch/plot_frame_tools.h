// Tool 19 of the test command: the framing values of the phase-space window (axis centres, origin
// shifts and fixed windows of the first two diagrams, a marker line, the time range of the
// function-generator plot, the half-range of coordinate 8).
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

void phase_frame_settings(Program& p, const ToolArgs& x);

}  // namespace tarvo

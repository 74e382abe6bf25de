// Tool 10 of the test command: the quadrupole fit to measured beam widths (beam setting, monitor
// pair, measured and required widths, fit of two quadrupoles, choice among the four possible start
// beams, records and optics macro per energy), and BL, the integrated strength of a quadrupole.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

// 1000 · s · |s| · l of element i (s parameter 5, l parameter 4 in mm): k·l in 1/m; 0 outside the table.
double BL(const Program& p, int i);

void width_fit(Program& p, const ToolArgs& x);

}  // namespace tarvo

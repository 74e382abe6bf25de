// Tool 18 of the test command: the particle-cloud file written or read, the TRANSPORT exchange of one
// element, second- and third-order transfer coefficients, and the aberrations of first to third
// order that a start ray suffers along the line.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

void cloud_and_coefficients(Program& p, const ToolArgs& x);

}  // namespace tarvo

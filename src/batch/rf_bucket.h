// Tool 8 of the test command: the RF bucket of a ring for a ramp, and BUCKF, the bucket reduction
// factor over the synchronous phase.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

// Reduction factor of the bucket at the synchronous phase phi (rad), interpolated by whole degrees.
double BUCKF(double phi);
// test,8,Bdot,U(kV),h: the three lines of the bucket. Returns after printing; the frame's common end follows.
void rf_bucket(Program& p, const ToolArgs& x);

}  // namespace tarvo

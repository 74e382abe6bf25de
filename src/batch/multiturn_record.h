// Tool 16 of the test command: the multiturn-injection efficiency record, sampled once per turn.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

// k = x1 > 0 starts a record of k turns, 0 takes a sample of the transported cloud, < 0 lists it and
// sets the plot window from x2, x3.
void multiturn_record(Program& p, const ToolArgs& x);

}  // namespace tarvo

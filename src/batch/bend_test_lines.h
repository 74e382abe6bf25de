// Tool 14 of the test command: the beam line replaced by a 40-degree bend in one piece and then by
// the same bend split by a stripper, with the end beam and reference trajectory of each.
#pragma once

namespace tarvo {

class Program;

void split_bend_lines(Program& p);

}  // namespace tarvo

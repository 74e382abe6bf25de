// Tool 1 of the test command: ELVIS writes each point element or point pair (or the block that
// names an unlabelled point) into an exchange file of its own, named after it.
#pragma once

namespace tarvo {

class Program;

// Returns the number of exchange files it asked the export to write.
int ELVIS(Program& p);

}  // namespace tarvo

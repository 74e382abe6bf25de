// Reading the element-list file into the element table. The listings issue builds it; until then
// it reports that it is not available.
#pragma once

namespace tarvo {

class Program;

// Reads the elements of the element-list file into ELEMENT_TABLE behind table index n and returns
// the table index of the last element read, or n when none was read.
int INELE(Program& p, int n);

}  // namespace tarvo

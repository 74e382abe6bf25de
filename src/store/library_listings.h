// Listings of the system library: DIREX (command DIR) lists the systems sorted by name with their
// titles and tidies the directory on the way; RAMINFO lists the index of every named system's data
// sets and checks that no two sets claim the same words of the file.
#pragma once

namespace tarvo {

class Program;

void DIREX(Program& p);
void RAMINFO(Program& p, int mode);

}  // namespace tarvo

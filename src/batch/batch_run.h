// The batch run of the recorded cases. Until it is built it reports that it is
// not available.
#pragma once

namespace tarvo {

class Program;

// Runs every batch case recorded in the case file (file slot 6) and deletes the file at its end.
void DAZUVOV(Program& p);

}  // namespace tarvo

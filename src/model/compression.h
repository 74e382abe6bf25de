// The compression of a period into matrix elements (KOMP) and its expansion (EXPA). The
// compression issue builds them; until then each reports plainly that it is not available, and
// KOMP leaves the line uncompressed with a failure status.
#pragma once

namespace tarvo {

class Program;

// Compresses one period of the line for k turns (compression state 1). Returns 0 when done;
// `result` receives the routine's status word.
int KOMP(Program& p, int k, int& result);
// Undoes the current compression. Returns 0 when done (nothing to do when the line is not compressed).
int EXPA(Program& p);

}  // namespace tarvo

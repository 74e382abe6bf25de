// The particle-cloud file: WOLKENAUS writes the transported cloud (the format line, the count
// line, a column header, the reference particle, every particle, centroid and spread), WOLKENEIN
// reads such a file (alone, or as the block behind the end line of an exchange file) into the start
// cloud, and WOLKEN_DRUCK lists a cloud into "Wolken.log".
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// unit 0: the writer opens `name` ("Wolke.dat" when blank) on unit 73 itself; another unit is an
// open file it appends to. Nothing without particles. A failed open is reported. Returns 0; −1
// (with a line that says so, and nothing written) when the transport of a cloud stopped, so that
// there is no end cloud.
int WOLKENAUS(Program& p, std::string_view name, int unit, int mode);

// mode: tens digit 0 replaces the cloud, another appends to it; units digit 1 keeps the stable
// particles, 2 the lost ones, 3 all. unit 0: the reader opens `name` ("Wolke.dat" when blank) on
// unit 73. At most the announced count is stored; missing lines are warned about. The unit is
// always closed. Returns 0.
int WOLKENEIN(Program& p, std::string_view name, int unit, int mode);

// Lists record 0 and the particles of cloud `cloud` (1..3) into "Wolken.log". Nothing without particles.
void WOLKEN_DRUCK(Program& p, int cloud);

}  // namespace tarvo

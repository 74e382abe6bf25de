// The response-matrix position correction with two optics (CORDULA): steerers and position
// monitors are registered, the response of every position to every steerer is computed from the
// model and inverted (KORREKTURMATRIX), and the measured positions are moved to their targets
// (KORREKTUR); the quadrupole and steerer values of two optics are kept in a table and in optics
// macro files, and the start ray is found from the readings of both optics.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// iel > 0 registers element iel (a steerer while code ≤ 0 in the first phase, else a position
// monitor reading coordinate `code`); iel = 0 runs action `code` with `value` (read or written).
// Returns NSTE after a registration, −1 for an element outside the line, 0 otherwise.
int CORDULA(Program& p, int iel, int code, double& value);
// Lists the response matrix of the registered steerers and positions and inverts it in place.
void KORREKTURMATRIX(Program& p);
// Moves every registered steerer by the correction that brings the measured positions to their
// targets; one undo step.
void KORREKTUR(Program& p);
// A file-name part made from a label: letters, digits, "+", "-" and "_" kept, everything else
// (separators, dots, drive colons, blanks) becomes "_".
std::string safe_name_part(std::string_view label);

}  // namespace tarvo

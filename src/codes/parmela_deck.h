// The element section of the PARMELA deck (export letter "P"): drift, quadrupole, bend and
// rotation cards of the beam line in beam order; the export dispatcher writes the frame lines.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Writes the element section on `unit` (open for formatted writing); nothing is opened or closed.
void PARMELA(Program& p, int unit);

// The deck's number text of `value` under a fixed-point edit form ("(F14.5)", "(-1P,F14.5)",
// "(2P,F14.5)"): no leading blanks, no trailing zeros of the fraction, no point without a fraction,
// one blank behind. A value the 14 columns cannot hold is written in E form instead.
std::string parmela_number(double value, std::string_view form);

}  // namespace tarvo

// ASOL: the rows of the active fit set with their constraint codes, target values and weights, and
// under each row the value that its quantity has in the current optics.
#pragma once

#include <string>

namespace tarvo {

class Program;

// mode 0 lists every row, 1..row count the one row, anything else nothing. With no fit row it
// shows text 75 whatever the mode.
void ASOL(Program& p, int mode);

// The 13 characters of a current value: F13.5, or E13.6 when F13.5 has no room for it.
std::string fit_value_text(double value);

}  // namespace tarvo

// The command UTIL: a macro fragment derived from the element table, written into the protocol
// file "prot" inside a frame of rules. Kind 1 blanks the labels of the labelled, switched-on
// elements; kind 2 sets their extended labels to the control-system parameter names of their devices.
#pragma once

namespace tarvo {

class Program;

// Always returns 0. With the protocol file closed the fragment cannot be written: that is said.
int UTIL(Program& p, int kind, int mode);

}  // namespace tarvo

// The phase-space window's dispatcher as the animated run and the resonance command call it, until
// the phase-space window is built: it reports plainly that it is not available.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Draws the phase-space pictures of the current beam, each diagram in cell c, and closes one
// display-list segment.
void PELL(Program& p, std::string_view title, int c, int c2, int flag);

}  // namespace tarvo

// PELL_BOX: the frame of the phase-space window. It tells whether the frame drawn last still fits,
// clears the window when it does not, starts a picture of four square diagrams and frames every
// standard window of the phase-plane display: a phase plane, a histogram or a special diagram.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Frame kinds: 1 phase-space picture, 2 acceptance polygon, 3 acceptance ellipse, 4 points (only
// windows of two shown coordinates are framed).
void PELL_BOX(Program& p, std::string_view title, int kind);

// A PostScript comment of the window: `text` blank-padded to 80 characters and passed trimmed.
void phase_comment(Program& p, std::string_view text);

}  // namespace tarvo

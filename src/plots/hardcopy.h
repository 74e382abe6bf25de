// The PostScript hardcopy of the current optics window: HCOP chooses the device word and the
// file, replays the window's display list onto PostScript, appends the beam line as comment
// lines, writes a text block and redraws the window; HCOP_OPEN and HCOP_CLOSE open and finish the
// file around pictures the caller replays itself.
#pragma once

#include <string>
#include <string_view>

#include "plots/hardcopy_records.h"

namespace tarvo {

class Program;

// 0 done; −1 no hardcopy (dialog cancelled, or the name named a folder); −2 the name holds "]".
// mode 1 the full text block, −1 no axis texts and no text lines, other no text lines.
int HCOP(Program& p, std::string_view file, int kind, int mode);
// Chooses device word and file only; `device` := the device word of the last successful opening.
int HCOP_OPEN(Program& p, std::string_view file, int kind, std::string& device);
// Text block (mode 1), end of the PostScript file, screen output again; 0.
int HCOP_CLOSE(Program& p, int mode);

}  // namespace tarvo

// Pictures and their page layouts: HPBOX begins a picture on the device named by a 4-character
// device word (a window tag for the screen, a word beginning "PS" for PostScript) and lays out
// the boxes of its diagrams; a blank word ends the current picture.
#pragma once

#include <string_view>

#include "plotlib/picture_layouts_records.h"

namespace tarvo {

class Program;

// Begins a picture on `tag` with layout `kind` (101..104 the special windows, −1 a report page,
// 0, 10 and 11..99 (columns × 10 + rows) the standard layouts); four blanks end the picture. The
// title is recorded by the display list and drawn by neither device.
void HPBOX(Program& p, std::string_view tag, int kind, std::string_view title);

}  // namespace tarvo

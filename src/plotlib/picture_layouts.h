// Pictures and their page layouts: HPBOX begins a picture on the device named by a 4-character
// device word and lays out the boxes of its diagrams; a blank word ends the current picture.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"
#include "plotlib/picture_layouts_records.h"

namespace tarvo {

class Program;

// Begins a picture on `tag` with layout `kind`; four blanks end the current picture.
void HPBOX(Program& p, std::string_view tag, int kind, std::string_view title);

}  // namespace tarvo

// Tool 7 of the test command: works the orbit-correction panel from the command line (start it,
// press a button, type a field value) and prints a text picture of the whole panel.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

void panel_text_view(Program& p, const ToolArgs& x);

}  // namespace tarvo

// The acceptance pictures of the phase-space window: the phase-space polygons of the horizontal
// and vertical plane (acceptance or measured figure) with the elements that cut their corners, and
// the dashed acceptance ellipses.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// The polygons into every window of their plane; culprit lines go to the open protocol file.
void PAKZ(Program& p, std::string_view title);
// The acceptance ellipses into the windows of the x/x' and y/y' planes at the end of the line.
void PELZAK(Program& p, std::string_view title);

}  // namespace tarvo

// SPLOT_REPLAY: the replay of the optics window's display list.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Replays the window's list from its beginning (start 0) or from where the last replay stopped
// (start ≠ 0). tag: the device tag of the picture starts, four blanks for the recorded one (a
// non-blank tag also writes the comment lines). mode 0 runs through without drawing, 1 draws, 2
// draws frames without axis labelling, 3 hands each element-position record to PROXIPU. diagram
// 0 replays all diagrams, n > 0 only diagram n. The replay stops before the first undone segment
// and cuts the list there. Returns 0.
int SPLOT_REPLAY(Program& p, int start, std::string_view tag, int mode, int diagram);

}  // namespace tarvo

// SPLOT_REPLAY: the replay of a plot window's display list. Until it is built,
// it reports that it is not available and replays nothing.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Replays the current window's display list from `start` (0: its beginning) in `mode` (3: the pick
// pass, which offers each element-position record to PROXIPU) for `diagram`. Returns 0 when the
// list was replayed, 1 when it was not.
int SPLOT_REPLAY(Program& p, int start, std::string_view tag, int mode, int diagram);

}  // namespace tarvo

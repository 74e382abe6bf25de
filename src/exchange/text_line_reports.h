// The two reports that every reader of a foreign text file shares: a line that holds a tab
// character, and a line whose values failed to decode. Both only report; the reader goes on.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Position (from 1) of the first tab in `text`, 0 when none; with a tab shows the warning and the
// line (at most 99 characters, a longer line cut to 95 and " ...").
int TABU(Program& p, std::string_view text);
// Shows the read-error line: the line number and the first used_length characters of `text`
// (more than 78 cut to 74 and " ...").
void LESEFEHLER(Program& p, int line_number, std::string_view text, int used_length);

}  // namespace tarvo

// The online help: the help texts of the commands in the direct-access help file
// "help_" + language letter + ".dat" (index record, then 14 lines of 72 characters per record),
// shown framed in the command window or collected into the line buffer for the manuals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;

inline constexpr int HELP_RECORD_BYTES = 1008;
inline constexpr int HELP_LINES_PER_RECORD = 14;
inline constexpr int HELP_LINE_WIDTH = 72;
inline constexpr int HELP_INDEX_ENTRIES = 504;
inline constexpr int HELP_COLLECT_LIMIT = 400;

// Text k = 2·icmd + ipart − 2: mode 0 shows it after a rule line and restarts the pager, mode 1
// shows it continuing the pager, mode 2 collects it into LINE_BUFFER (count in line 1, columns
// 1..4). icmd = ipart = 0 in mode 1 counts one pager line. A missing help file is reported once.
void HELPMI(Program& p, int icmd, int ipart, int mode);
// A help text collected with HELPMI mode 2: `count` is the number in line 1 of LINE_BUFFER (1 for
// an empty text, 0 when the text could not be read), `lines` its lines 2..count without trailing
// blanks.
struct HelpText {
  int count = 0;
  std::vector<std::string> lines;
};
HelpText collect_help(Program& p, int icmd, int ipart);
// Forgets the loaded help file: the next request opens the file of the current language.
void HELPMI_RESET(Program& p);
// The file the online help opens: in the help folder, or beside the program when the help
// folder has none.
std::string help_file_name(const Program& p);

}  // namespace tarvo

namespace tarvo {

// Builds the help file named by file slot 5 from the plain-text source `source` ("====" lines
// separate the texts, "!" lines are comments, blank lines are skipped). Returns 0, 28 when the
// source is missing, 26 when the help file cannot be written. Prints its summary.
int HELPGEN(Program& p, std::string_view source);

}  // namespace tarvo

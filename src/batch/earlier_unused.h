// Routines of the earlier build that no command reaches: a message box that also goes to the
// protocol (MESSAGEBYXE) and the console form of the file question (YNQ_FILE).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// style: 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel. Returns 1 OK, 2 Cancel, 6 Yes, 7 No.
int MESSAGEBYXE(Program& p, std::string_view message, std::string_view caption, int style);
// Asks with `prompt` for a line of at most 64 characters; a blank answer returns 1 and leaves
// `result` alone, any other the first 32 characters of `leading`, the answer, a NUL, blanks to
// `width`, and returns 0.
int YNQ_FILE(Program& p, std::string_view prompt, std::string_view leading, std::string& result, std::size_t width);
// The copy entry: `source` cut or padded to `width`.
int YNQ_FILE_COPY(std::string_view source, std::string& result, std::size_t width);

}  // namespace tarvo

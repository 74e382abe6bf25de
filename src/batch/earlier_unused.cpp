// MESSAGEBYXE and YNQ_FILE of the earlier build.
#include "batch/earlier_unused.h"

#include <algorithm>
#include <optional>

#include "interp/file_slots.h"
#include "program/program.h"

namespace tarvo {

int MESSAGEBYXE(Program& p, std::string_view message, std::string_view caption, int style) {
  constexpr MessageBoxKind KINDS[] = {MessageBoxKind::Ok, MessageBoxKind::OkCancel, MessageBoxKind::YesNo,
                                      MessageBoxKind::YesNoCancel};
  // The style is clamped before indexing, so -1 acts as OK and 9 as Yes/No/Cancel.
  const MessageBoxAnswer a = p.frame.message_box(message, caption, KINDS[std::clamp(style, 0, 3)]);
  // The message goes to unit 2 after the box closes, whatever the answer.
  p.units.write(2, "(A)", {message});
  switch (a) {
    case MessageBoxAnswer::Ok: return 1;
    case MessageBoxAnswer::Cancel: return 2;
    case MessageBoxAnswer::Yes: return 6;
    case MessageBoxAnswer::No: return 7;
  }
  // An answer outside the four mapped ones returns 0.
  return 0;
}

int YNQ_FILE(Program& p, std::string_view prompt, std::string_view leading, std::string& result, std::size_t width) {
  p.frame.write_text(COMMAND_WINDOW_UNIT, " " + std::string(prompt) + ": ", false);
  const std::optional<std::string> line = p.frame.read_line(COMMAND_WINDOW_UNIT, 64);
  const std::string answer = line.value_or("");
  const std::size_t end = answer.find_last_not_of(' ');
  // An empty or missing line, or an all-blank one, returns here before result is touched.
  if (end == std::string::npos) return 1;
  // Only trailing blanks of the answer are dropped.
  result = std::string(leading.substr(0, std::min<std::size_t>(leading.size(), 32))) + answer.substr(0, end + 1) + '\0';
  // The resize pads with blanks, or cuts when leading, answer and NUL together exceed width; the
  // NUL can be cut off then.
  result.resize(width, ' ');
  return 0;
}

int YNQ_FILE_COPY(std::string_view source, std::string& result, std::size_t width) {
  result = std::string(source.substr(0, std::min(source.size(), width)));
  result.resize(width, ' ');
  return 0;
}

}  // namespace tarvo

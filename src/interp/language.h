// MESSAGE_TABLE: the numbered texts of the current dialog language (messages, run-time record
// formats, window, dialog and menu texts), addressed by number.
#pragma once

#include <string>
#include <string_view>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int MESSAGE_COUNT = 360;

struct MessageTable {
  char letter = ' ';                          // current language letter 'D' or 'E'; blank before the first selection
  OneBased<std::string, MESSAGE_COUNT> text;  // text k of the current language, as a format or plain text
};

// Text k of the current language; empty for a number outside 1..MESSAGE_COUNT or not in use.
std::string_view message_text(const Program& p, int k);

}  // namespace tarvo

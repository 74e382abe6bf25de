// Lines of the ";"-separated tables: CSV_TAB turns a blank-separated table line into a CSV line
// with decimal commas; csv_text_field writes a text column (label, second name, comment) as one
// field, quoted only when it holds ";" or a double quote.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// `csv` := the used part of `line` with each run of blanks outside double quotes as one ";", each
// "." outside quotes as ",", and the double quotes dropped; blank-padded to its old length (at
// least the converted length). Returns the length of the converted line.
int CSV_TAB(std::string_view line, std::string& csv);

// The text without trailing blanks as one CSV field: unchanged, or in double quotes with inner
// quotes doubled when it holds ";" or a double quote.
std::string csv_text_field(std::string_view text);

}  // namespace tarvo

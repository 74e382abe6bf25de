// The program holds texts as Latin-1 bytes (one byte per character, as the files and column widths
// count them). These conversions are used only where text meets the terminal or a window.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// Latin-1 bytes to UTF-8.
std::string latin1_to_utf8(std::string_view latin1);

// UTF-8 to Latin-1 bytes. Characters beyond U+00FF and malformed sequences become '?'.
std::string utf8_to_latin1(std::string_view utf8);

}  // namespace tarvo

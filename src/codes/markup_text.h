// Texts of the beam line (labels, titles) as XML and XHTML content and attribute values: the five
// markup characters become references, and bytes that XML 1.0 forbids become "?". Latin-1 bytes
// stay as they are (the documents declare ISO-8859-1).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

std::string markup_escaped(std::string_view text);

}  // namespace tarvo

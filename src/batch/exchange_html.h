// The earlier build's HTML page of the exchange file read last (export type "H"): EXPORTHTML writes
// the page and walks the element section, WRITELINEASHTML writes the table row of one element line.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

void EXPORTHTML(Program& p, int unit);
void WRITELINEASHTML(Program& p, int unit, std::string_view format, std::string_view line);

// `text` with &, <, > and " written as character references.
std::string html_escaped(std::string_view text);

}  // namespace tarvo

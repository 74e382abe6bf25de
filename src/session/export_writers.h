// Hands the exchange dispatcher the writers and readers of other codes' files that are built, and
// the command runner of the import.
#pragma once

namespace tarvo {

class Program;

void install_export_writers(Program& p);

}  // namespace tarvo

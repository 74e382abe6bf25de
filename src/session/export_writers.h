// Hands the export dispatcher the writers of other codes' files that are built.
#pragma once

namespace tarvo {

class Program;

void install_export_writers(Program& p);

}  // namespace tarvo

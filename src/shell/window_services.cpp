// The shell's refresh between commands and the registry of the plot windows' mouse callbacks.
#include "shell/window_services.h"

#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

int MAUSESPECK(Program& /*p*/, int /*mode*/) { return PLOT_MOUSE_NONE; }

void M_CURS(Program& /*p*/, bool& flag) { flag = false; }

void UPDATE(Program& p, int /*arg*/) {
  // The plot windows and the info window that UPDATE brings up to date come with the plots and
  // the application shell; the command window gets its prompt back.
  HPTEXF_FLUSH(p);
}

}  // namespace tarvo

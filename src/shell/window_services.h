// Shell services that the main loop calls between commands: the registry of the plot windows'
// mouse callbacks (MAUSESPECK), the menu action that starts the interactive envelope window
// (M_CURS) and the refresh of the windows after input (UPDATE). The plot windows' callbacks come
// with the plots and the application shell: until then no plot window registers one, and the refresh has
// only the command window's prompt to restore.
#pragma once

namespace tarvo {

class Program;

// Plot types whose mouse callback can be registered on the graphics window.
enum PlotMouseType : int {
  PLOT_MOUSE_NONE = 0,
  PLOT_MOUSE_ENVELOPE = 1,
  PLOT_MOUSE_PHASE_SPACE = 2,
  PLOT_MOUSE_FLOOR_PLAN = 3,
  PLOT_MOUSE_FIXED_POINTS = 4,
  PLOT_MOUSE_REMOVE = 5,
  PLOT_MOUSE_MAGNET_BARS = 6,
};

// Mode 0 reports the plot type whose mouse callback is registered on the graphics window (0 none);
// modes 1..4 and 6 register that type's callback, mode 5 removes it. No plot window has a callback
// yet, so every mode reports 0.
int MAUSESPECK(Program& p, int mode);

// The menu action of the interactive envelope window: registers its mouse callback and starts the
// envelope mode; sets `flag` to false. The envelope window comes with the plots.
void M_CURS(Program& p, bool& flag);

// Refreshes the windows after input or a command and shows the command window's prompt again
// when other output followed it.
void UPDATE(Program& p, int arg);

}  // namespace tarvo

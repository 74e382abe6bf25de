// The colour patterns of the optics windows and the diagram redirection that the plot library's
// frames use: COLPAT installs one of six built-in attribute tables, DIAINFEN maps the plots'
// diagram numbers 1..6 to the plot library's.
#pragma once

namespace tarvo {

class Program;

// p 1..6 makes pattern p the one in force (p 0 on first use chooses by the screen's colour count);
// its 19 attribute rows are copied into the active table. Returns the pattern in force.
int COLPAT(Program& p, int pattern);
// The plot-library diagram number of diagram n.
int DIAINFEN(Program& p, int n);

}  // namespace tarvo

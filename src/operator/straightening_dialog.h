// GERADELEGUNG: the straightening dialog with optics variation — the grids of the device table
// offered in a list, the dialog shown until "Ende", and the machine left at optics 1 afterwards —
// and its callback KNOPFI.
#pragma once

namespace tarvo {

class Program;
struct Dialog;

void GERADELEGUNG(Program& p);
// The dialog's callback for its working controls (the grid take, the optics evaluations and tests,
// the beam shift, the steerer and quadrupole rows, optics 2 from another focus, "update").
void KNOPFI(Program& p, Dialog& dialog, int control, int event);

}  // namespace tarvo

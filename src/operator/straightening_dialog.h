// GERADELEGUNG: the straightening dialog with optics variation — the grids of the device table
// offered in a list, the dialog shown until "Ende", and the machine left at optics 1 afterwards.
#pragma once

namespace tarvo {

class Program;

void GERADELEGUNG(Program& p);

}  // namespace tarvo

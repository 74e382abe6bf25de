// RAMCOM: the compress of the system library file. Every live data set goes into the backup file
// "orkbkup" (file slot 14), the library starts over with an index marked as being rebuilt, and the
// sets are stored again one after the other; a compress that was cut short is finished from the
// same backup at the next opening of the library.
#pragma once

namespace tarvo {

class Program;

// cmd 6: compress keeping every reservation; 7: reservations shrink to the stored lengths; 1: finish
// an interrupted compress from the backup; any other value does nothing. status: 0 done; 1 the
// backup cannot be written (the library is unchanged); 2 the backup cannot be read; 3 the backup
// ends in a damaged record (the library keeps its rebuild mark, so the next opening tries again).
void RAMCOM(Program& p, int cmd, int& status);

}  // namespace tarvo

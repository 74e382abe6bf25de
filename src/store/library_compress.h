// RAMCOM: the compress of the system library file. Every live data set goes into the backup file
// "orkbkup" (file slot 14), ended by a record with the compress's rebuild mark; the library starts
// over with an index marked as being rebuilt, and the sets are stored again one after the other; a
// compress that was cut short is finished from the same backup at the next opening of the library.
#pragma once

#include <optional>

#include "store/library_file.h"

namespace tarvo {

class Program;

// cmd 6: compress keeping every reservation; 7: reservations shrink to the stored lengths; 1: finish
// an interrupted compress from the backup; any other value does nothing. status: 0 done; 1 the
// backup cannot be written (the library is unchanged); 2 the backup cannot be read; 3 the backup
// holds a damaged record or ends without its mark (the library keeps its rebuild mark).
void RAMCOM(Program& p, int cmd, int& status);

// The rebuild mark at the end of the backup file; nullopt when there is no backup, or it is not
// whole (a record that does not read, a set outside the library, nothing after the last set).
std::optional<RebuildMark> backup_rebuild_mark(Program& p);

}  // namespace tarvo

// The program's fixed working files and its named unit numbers. UNIT_TABLE is the program-wide
// list of named unit numbers, so that the code that writes to the protocol unit or the
// command-window unit and the file slot that opens that file agree. FILE_SLOT_TABLE binds each of
// the 18 file slots to a file name, a unit and the way the file is opened; INIT and its entries are
// the only code that touches it: everyone else names a slot by its number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "interp/file_slots_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Opens the file of slot |k|. mode 0 takes the slot's default mode; modes 1 and 3 open only an
// existing file; any other mode opens an existing file or creates it. state: 0 nothing opened,
// 1 an existing file was opened, 2 a new file was created. k = 0 opens nothing and sets the
// picture tag of PLOT_SETTINGS; k above 18 gives state 0.
void INIT(Program& p, int k, int mode, int& state);
// Closes every slot 1..13 that INIT opened; a scratch slot's file is deleted.
void INIT_CLOSE_ALL(Program& p);
// Closes slot k (kept); a scratch slot is left open.
void INIT_CLOSE(Program& p, int k);
// Closes slot k and deletes its file.
void INIT_DELETE(Program& p, int k);
// The slot's file name (all 260 characters, blank-padded) and its unit.
void INIT_GETNAME(Program& p, int k, std::string& name, int& unit);
// Gives slot k a new file name (its first 260 characters) and returns its unit; a file that INIT
// opened in the slot is closed first (deleted for a scratch slot). k outside 1..18 changes nothing.
void INIT_SETNAME(Program& p, int k, std::string_view name, int& unit);
// The slot's open state; 0 for k outside 1..18.
void INIT_ISOPEN(Program& p, int k, int& state);
// The initial values of UNIT_TABLE and FILE_SLOT_TABLE are in place when the program is made;
// the main program calls this once, and it has nothing left to do.
inline void BLOCK_DATA(Program&) {}

}  // namespace tarvo

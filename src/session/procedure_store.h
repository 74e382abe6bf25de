// PROCEDURE_STORE: the stored procedures of the run (named sequences of at most nine commands with
// the argument values typed when they were recorded), and the routines that list them (LISP), pack
// them for the system library (SAVP), unpack them from it (LESP) and edit the values of one
// recorded command (KPRO). Recording and replay are steps of the dispatcher.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "session/session_state.h"

namespace tarvo {

class Program;

// The name in word 1 of row `proc`, 4 characters.
std::string procedure_name(const Program& p, int proc);
void set_procedure_name(Program& p, int proc, std::string_view name);
// The loop position of procedure `proc` from its entries, as at the end of a definition.
int procedure_loop_position(const Program& p, int proc, ArgCountTable arg_count);

// Lists procedure `name` (its first four characters, capitals), or all for "ALLE": one line of its
// entries, and for a single procedure its values six to a line (text 108 when all are 0.0).
void LISP(Program& p, std::string_view name);
// Packs procedures 1..PROC_COUNT into the work list of RESULT_BUFFER (after its 8-character tag)
// as the library's procedure set. Returns its length in 4-byte words, 0 when there is none.
int SAVP(Program& p);
// Unpacks the procedure set of `length` words from the work list of RESULT_BUFFER. Procedure i is
// entered as keyword 180 + i. Returns 0, or 5 when the set is malformed (nothing is changed then).
int LESP(Program& p, int length, ArgCountTable arg_count);
// Phase 1: offers the values of entry `index` (1..10) of procedure `name` as the arguments of that
// entry's command, which becomes the reader's command under way; returns 0 for an index or entry
// that has no values (text 107 alone, with a non-zero result, for an unknown name). Phase 2: stores
// the values the reader delivered back and makes KPRO the reader's command again.
int KPRO(Program& p, std::string_view name, int index, ArgCountTable arg_count);
// Returns KPRO to its first phase (a KPRO command that ends or starts anew).
void KPRO_RESET(Program& p);

}  // namespace tarvo

// The records and constants that interp/stored_procedures.h works on, apart from its routines so
// that `Program` can hold them. PROCEDURE_STORE: the stored procedures of the run (named sequences
// of at most nine commands with the argument values typed when they were recorded), and the
// routines that list them (LISP), pack them for the system library (SAVP), unpack them from it
// (LESP) and edit the values of one recorded command (KPRO).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int PROCEDURE_COUNT = 20;        // procedures 1..20, keyword slots 181..200
inline constexpr int PROCEDURE_ROW_WORDS = 11;    // name, 9 entries, end mark
inline constexpr int PROCEDURE_MAX_ENTRIES = 9;
inline constexpr int PROCEDURE_VALUES = 30;       // recorded argument values per procedure
inline constexpr int PROCEDURE_CALL_DEPTH = 20;   // nested procedure calls

using ArgCountTable = std::span<const std::int32_t, 180>;  // ARG_COUNT of commands 1..180, entry c at [c − 1]

struct ProcedureStore {
  // Row p: word 1 the first four characters of the name as typed (4 bytes); words 2..11 the entries
  // in recorded order: a command number 1..180, −q a call of procedure q, the first 0 ends the list.
  OneBased<OneBased<std::int32_t, PROCEDURE_ROW_WORDS>, PROCEDURE_COUNT> PROC_TABLE;
  // Per row word: the entry was recorded without arguments, so its arguments are asked for at every
  // replay (its first value holds 0.0 as well, which is how the library keeps the mark).
  OneBased<OneBased<bool, PROCEDURE_ROW_WORDS>, PROCEDURE_COUNT> PROC_ASK;
  // The recorded argument values in entry order; command c owns |ARG_COUNT(c)| of them, a call none.
  OneBased<OneBased<double, PROCEDURE_VALUES>, PROCEDURE_COUNT> PROC_VALUES;
  OneBased<std::int32_t, PROCEDURE_COUNT> PROC_VALUE_COUNT;  // values recorded, 0..30
  // The value position that CONT overwrites: the last argument of the first IELE, ISOL or IVAR; 0: none.
  OneBased<std::int32_t, PROCEDURE_COUNT> PROC_LOOP_POS;

  // KPRO's two phases: phase 2 (a command's values are offered) is pending between a successful
  // phase 1 and the next call.
  std::int32_t kpro_phase = 1;
  std::int32_t kpro_procedure = 0;    // procedure of the offered values
  std::int32_t kpro_first_value = 0;  // position of the first offered value
  std::int32_t kpro_entry = 0;        // row word of the entry whose values are offered
};

}  // namespace tarvo

// The commands of the stored procedures: #PRO opens a definition, #END closes it, LISP lists,
// SAVP and LESP store in and load from the system library, KPRO edits recorded values and CONT
// runs the running procedure again with a new loop value.
#include <algorithm>
#include <span>
#include <string>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/output_path.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/procedure_store.h"
#include "store/library_file.h"

namespace tarvo::commands {

namespace {

// Keyword numbers above this one belong to procedures: keyword 183 is procedure 3, and keyword 180
// or below gives no procedure.
constexpr int FIRST_PROCEDURE_KEYWORD = 180;
constexpr int WORK_LIST_OFFSET = 8;  // bytes of the record buffer's tag before the work list

std::string first_characters(const FixedText<16>& text, std::size_t n) { return std::string(text.view().substr(0, n)); }

// Uses the first 180 entries of the session's argument counts, which the procedure helpers need to
// walk the recorded commands.
ArgCountTable arg_counts(const Program& p) { return ArgCountTable(p.SESSION_LOOP_STATE.ARG_COUNT.data(), 180); }

// The procedures are kept in the data set after the current system's.
int procedure_data_set(const Program& p) { return p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1; }

}  // namespace

int PRO(Program& p) {
  StatusFlags& f = p.STATUS_FLAGS;
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  f.PROC_RECORDING = true;
  f.PROC_REFUSED = false;
  f.PROC_FULL = false;
  // Procedure names are at most 8 characters long, and longer text is cut.
  const std::string name = first_characters(p.ARG_RECORD.ARG_TEXT[1], 8);
  int r = GETANW_ADDKEY(p, name);
  // A negative result at or below LAST_COMMAND means the name is a command keyword. It is refused,
  // and the message shows its first 4 characters.
  if (r < 0 && -r <= LAST_COMMAND) {
    show_message(p, 104, {std::string_view(name).substr(0, 4)}, 0);
    f.PROC_REFUSED = true;
    return END_COMMAND(p);
  }
  if (r <= 0) {
    // A procedure of that name is defined anew, in the first free slot.
    GETANW_DELKEY(p, name);
    r = GETANW_ADDKEY(p, name);
  }
  const int proc = r - FIRST_PROCEDURE_KEYWORD;
  // A result of 180 or below leaves no procedure number free, so the definition is refused with
  // message 103.
  if (proc <= 0) {
    show_message(p, 103, {}, 0);
    f.PROC_REFUSED = true;
    return END_COMMAND(p);
  }
  s.DEF_PROC = proc;
  // Entry 1 is the first recorded entry. The value list starts empty.
  s.DEF_FILL = 1;
  s.DEF_VALUE_FILL = 0;
  s.DEF_NAME = name;
  // PROC_COUNT holds the highest procedure number defined.
  f.PROC_COUNT = std::max(f.PROC_COUNT, proc);
  set_procedure_name(p, proc, name);
  return END_COMMAND(p);
}

int END(Program& p) {
  StatusFlags& f = p.STATUS_FLAGS;
  const SessionLoopState& s = p.SESSION_LOOP_STATE;
  ProcedureStore& store = p.PROCEDURE_STORE;
  // END without a PRO in progress does nothing.
  if (!f.PROC_RECORDING) return END_COMMAND(p);
  f.PROC_RECORDING = false;
  // A refused definition only closes the recording, and nothing is stored.
  if (f.PROC_REFUSED) return END_COMMAND(p);
  const int proc = s.DEF_PROC;
  store.PROC_TABLE[proc][s.DEF_FILL + 1] = 0;  // DEF_FILL is at most 10
  store.PROC_VALUE_COUNT[proc] = s.DEF_VALUE_FILL;
  // DEF_FILL still at 1 means no command was recorded. The keyword is deleted, and the count drops
  // by one only if this was the highest procedure.
  if (s.DEF_FILL == 1) {
    if (f.PROC_COUNT == proc) f.PROC_COUNT = proc - 1;
    GETANW_DELKEY(p, s.DEF_NAME.view());
    show_message(p, 106, {}, 1);
    return END_COMMAND(p);
  }
  const std::string name = procedure_name(p, proc);
  show_message(p, 105, {std::string_view(name)}, 1);
  store.PROC_LOOP_POS[proc] = procedure_loop_position(p, proc, arg_counts(p));
  return END_COMMAND(p);
}

int LISP(Program& p) {
  if (p.STATUS_FLAGS.PROC_COUNT <= 0) {
    show_message(p, 109, {}, 0);
    return END_ASK_AGAIN(p);
  }
  tarvo::LISP(p, first_characters(p.ARG_RECORD.ARG_TEXT[1], 4));
  return END_ASK_AGAIN(p);
}

int SAVP(Program& p) {
  const int length = tarvo::SAVP(p);
  int status = 0;
  // The work list follows the buffer's 8-byte tag. SAVP's returned length says how much of it is
  // written.
  RAMDAT_PUT(p, procedure_data_set(p), p.RESULT_BUFFER.bytes().subspan(WORK_LIST_OFFSET), length, status);
  if (status != 0) return END_LIBRARY_ERROR(p, status);
  flush_library(p, "SAVP");
  return END_COMMAND(p);
}

int LESP(Program& p) {
  // The length is in 4-byte words, so the tag takes 8 / 4 = 2 words from the buffer.
  int length = RESULT_BUFFER_WORDS - WORK_LIST_OFFSET / 4;
  int status = 0;
  RAMDAT_GET(p, procedure_data_set(p), p.RESULT_BUFFER.bytes().subspan(WORK_LIST_OFFSET), length, status);
  // Status 2, or a record of 4 words or fewer, is read as no stored procedures. The count is
  // cleared without an error.
  if (status == 2 || (status == 0 && length <= 4)) {
    p.STATUS_FLAGS.PROC_COUNT = 0;
    return END_COMMAND(p);
  }
  if (status != 0) return END_LIBRARY_ERROR(p, status);
  if (const int r = tarvo::LESP(p, length, arg_counts(p)); r != 0) return END_LIBRARY_ERROR(p, r);
  return END_COMMAND(p);
}

int KPRO(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  // The entry index is the truncated second value. A value that is absent or does not fit gives 0.
  const int index = trunc_to_int(a.ARG_VALUE[2]).value_or(0);
  if (tarvo::KPRO(p, first_characters(a.ARG_TEXT[1], 4), index, arg_counts(p)) == 0) {
    show_message(p, 128, {index}, 0);
  }
  return END_ASK_AGAIN(p);
}

int CONT(Program& p) {
  const SessionLoopState& s = p.SESSION_LOOP_STATE;
  // CONT acts only while a procedure with a loop position is running.
  if (!p.RUN_FLAGS.procedure_running || s.RUN_PROC < 1 || s.RUN_PROC > PROCEDURE_COUNT ||
      p.PROCEDURE_STORE.PROC_LOOP_POS[s.RUN_PROC] == 0) {
    return END_COMMAND(p);
  }
  // The loop value is asked with CONT's own question.
  p.ARG_RECORD.ARG_VALUE[1] = 0.0;
  p.ARG_RECORD.ARG_PRESET_COUNT = 1;
  // Seeks keyword 81 (CONT) so the reader asks CONT's question. State 109 then stores the answer
  // as the new loop value.
  GETANW_SEEK(p, 81);
  return 109;
}

}  // namespace tarvo::commands

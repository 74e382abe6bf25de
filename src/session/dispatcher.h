// The command dispatcher TARVO: every command, typed, read from a macro file, fed from code or
// replayed from a stored procedure, runs through it. It is a resumable state machine: the caller
// passes a state, TARVO does the work of that state and returns the next one, and between two
// calls the caller obtains the input the returned state asks for (1 a new command with GETANW;
// 101..199 arguments with GETANW_NEXT; 200..299 a line with GETANW_LINE; 300 and more a graphics
// input). TARVO itself never waits for input.
//
// The dispatcher and the command handlers belong to the session layer (tarvo_session), which sits
// above every subsystem and calls each directly: code that calls TARVO links tarvo_session.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"
#include "model/constants.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int LAST_COMMAND = 180;

// PROGRAM_TITLE: the program's title and version; the start banner shows its first 44 characters,
// the envelope plot takes all 48 as its heading.
struct ProgramTitle {
  FixedText<48> text{"TARVO  - Version  7.07.07-W  vom  03.03.2015"};
};

// One saved caller of a nested procedure call.
struct CallFrame {
  std::int32_t proc = 0;         // RUN_PROC of the caller
  std::int32_t position = 0;     // RUN_POS of the caller: its call entry
  std::int32_t value_position = 0;  // RUN_VALUE_POS of the caller
};

// The dispatcher's own state for the whole run; never reset while the program runs. Whether the
// status step is due at the next command end is RUN_FLAGS.status_refresh (the editing routines of
// the element table set it too).
struct SessionLoopState {
  FixedText<16> CUR_KEYWORD;         // keyword slot of the command under way and 8 blanks; handlers quote it
  std::int32_t CUR_ARG_COUNT = 0;    // ARG_COUNT of the command under way (its absolute value while recording)
  std::int32_t CUR_NO_ARG_ACTION = 0;  // NO_ARG_ACTION of the command under way
  std::int32_t CURSOR_STATUS = 0;    // result of the last CURS call of the envelope cursor mode
  std::int32_t SELECT_RESULT = 0;    // result of the last system selection (SMALTA, SMALTA_SKIP)
  std::int32_t PENV_OPTION = 1;      // plot option of the envelope redraw (third argument of PENV)

  // Recording of a stored procedure (between #PRO and #END).
  std::int32_t DEF_PROC = 0;         // procedure being recorded, 1..20
  std::int32_t DEF_FILL = 1;         // row words in use: 1 the name only, at most 10
  std::int32_t DEF_VALUE_FILL = 0;   // values recorded, 0..30
  FixedText<8> DEF_NAME;             // the name given to #PRO (first 8 characters), removed again by an empty #END

  // Replay of stored procedures.
  std::int32_t RUN_PROC = 0;         // procedure being run, 1..20
  std::int32_t RUN_POS = 0;          // row word of the entry being run, 2..11
  std::int32_t RUN_VALUE_POS = 0;    // next value of RUN_PROC to be taken, 1..30
  std::int32_t CALL_DEPTH = 0;       // open procedure calls, 0..20
  OneBased<CallFrame, 20> CALL_STACK;  // frame k belongs to depth k

  // Per command 1..180, built at start-up: arguments read before the handler runs (0 none,
  // negative: the handler reads its own; the absolute value is what a procedure records) and what
  // continuation state 102 does when no argument was given (0 run the handler, 1 end the command,
  // 2 run the VSTD handler's own case, 3 close the undo step and recalculate).
  OneBased<std::int32_t, LAST_COMMAND> ARG_COUNT;
  OneBased<std::int32_t, LAST_COMMAND> NO_ARG_ACTION;

  // The element input (INPU), kept for the whole run: the values handed to INPELE for each line
  // (1 coupling code, 2 type, 3 subtype, 4 length, 5 strength, 6 and 7 the type's values, 8 a field
  // value for one line only, NO_VALUE for none); 1..7 carry over to the next line and the next INPU.
  OneBased<double, 8> ELEMENT_INPUT_TEMPLATE = [] {
    OneBased<double, 8> t;
    const double initial[] = {0.0, 2.0, 1.0, 0.0, 0.0, 20.0, 20.0, NO_VALUE};
    for (std::size_t k = 1; k <= 8; ++k) t[k] = initial[k - 1];
    return t;
  }();
  FixedText<16> INPUT_LABEL;  // label of the element line under way; blank when the line gives none

  // What the HCOP handler computed for its continuation: the hardcopy mode and the comment flag.
  std::int32_t hcop_mode = 0;
  std::int32_t hcop_comment_flag = 0;
};

// The next state after doing the work of `state`. Any state other than 1, 101..109, 201..207 and
// 301..303 runs the start-up.
int TARVO(Program& p, int state);

// Connects the reader's services to the dispatcher's side of the program: symbol substitution of
// macro lines, the input protocol, the status step and label lookup; and the status-line writer.
// The start-up calls it; callers that read commands before the first TARVO call may call it first.
void install_dispatcher(Program& p);

// The common ends of a command. Each handler ends through one of them (or returns a continuation
// state of its own); each returns the dispatcher's next state.
// The command is done; a running stored procedure goes on with its next entry.
int END_COMMAND(Program& p);
// The command changed the model: the preparation pass runs, results are recomputed on demand.
int END_RECALC(Program& p);
// The command's changes form one undo step; then as END_RECALC.
int END_CLOSE_UNDO(Program& p);
// The command changed the beam or the calculation settings but not the element table: every result
// is marked for recalculation and the status texts are refreshed, without the preparation pass.
int END_MARK_STALE(Program& p);
// The reader is to read the command's arguments (again): state 102.
int END_ASK_AGAIN(Program& p);
// A library routine failed with `status` for the command under way (SAVE, SAVP, LESP).
int END_LIBRARY_ERROR(Program& p, int status);

}  // namespace tarvo

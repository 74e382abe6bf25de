// The records of the session layer that `Program` holds: the dispatcher's state for the whole run
// (PROGRAM_TITLE, SESSION_LOOP_STATE), the main program's state (MAIN_PROGRAM), the queue of the
// nested command runner (MACRO_QUEUE) and the stored procedures (PROCEDURE_STORE). Data and
// constants only; the routines that work on them are declared in session/dispatcher.h,
// session/main_program.h, session/nested_runner.h and session/procedure_store.h. This is the one
// session header that the layers below may see (through program/program.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/one_based.h"
#include "model/constants.h"
#include "platform/frame/frame.h"
#include "platform/text/fixed_text.h"
#include "plotlib/screen_driver_records.h"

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
  std::int32_t ANIMATION_STATE = 0;  // result of the last step of the animated run (PLAYER); > 0 it waits for a click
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

// The dispatcher that the main loop and the nested command runner call: TARVO, which sits above
// every subsystem, is put here by the program's body; tests put a stand-in.
using Dispatcher = std::function<int(Program&, int state)>;

// State of the main program, for the whole run.
struct MainProgramState {
  Dispatcher dispatcher;
  std::int32_t loop_state = 0;       // the state last returned by TARVO
  std::int32_t main_status = 0;      // last result of GETANW
  std::int32_t next_status = 0;      // last result of GETANW_NEXT
  std::int32_t line_status = 0;      // last result of GETANW_LINE
  std::array<RgbColour, SCREEN_COLOURS> colours{};  // the colour table: the fixed colours and the ramp
  WindowConfig full_screen;          // the first configuration read, before any change
  bool waiting_for_input = false;    // the loop waits for a typed line or a click (callbacks may run)
  bool waiting_for_line = false;     // the wait is for a typed line: its prompt ends the command window
};

inline constexpr int QUEUE_LEVELS = 32;        // texts a run can take, and runs that can be nested
inline constexpr int QUEUE_TEXT_LENGTH = 255;  // characters of a queued text

using QueuedText = FixedText<QUEUE_TEXT_LENGTH>;

// MACRO_QUEUE: the texts queued for the next run (the level counter is their number) and the
// number of runs under way. Each run of mode 1 takes the queued texts into a frame of its own, so
// that a run started by a command of another run neither feeds the other's texts again nor ends
// it early.
struct MacroQueue {
  std::vector<QueuedText> queued;  // entries 1..level
  std::int32_t runs = 0;           // mode-1 runs under way (nested ones included)
};

// PROCEDURE_STORE: the stored procedures of the run (named sequences of at most nine commands with
// the argument values typed when they were recorded); session/procedure_store.h has its routines.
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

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
#include "session/session_state.h"

namespace tarvo {

class Program;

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

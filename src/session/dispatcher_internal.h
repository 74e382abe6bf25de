// Steps of the dispatcher that its files share (dispatcher.cpp, dispatcher_startup.cpp,
// continuation_states.cpp). Not for use outside the dispatcher.
#pragma once

namespace tarvo {

class Program;

// The dispatch of command n (1..180): protocol line, argument preset, argument reading or the
// values of the running procedure, then the jump to the handler.
int dispatch_command(Program& p, int n);
// The jump to the handler of command n with RUN_MODE_WORD set to 3; a number outside 1..180 runs
// the handler of KELE.
int jump_to_handler(Program& p, int n);
// The work of continuation states 101..109 and 201..207.
int resume_command(Program& p, int state);
// Sets the line question of REPORT and QOXEXP (text 329 up to its colon) and returns `state`.
int ask_command_line(Program& p, int state);
// Sets the comment question of HCOP and FINI (text 2909, "Comment:" in the dialog language), a line
// of at most 72 characters, and returns `state`.
int ask_comment_line(Program& p, int state);
// The step after every system selection, by SELECT_RESULT and RUN_MODE_WORD.
int SYSTEM_SELECT_OUTCOME(Program& p);
// The start-up path.
int start_up(Program& p);
// Message 305 with the name of the opened library (its last 62 characters behind "..." when longer
// than 65), backslashes shown as slashes.
void report_library_name(Program& p);
// The rest of the STOP handler after its first step: the close-down with mode 2.
int close_down_declined(Program& p);

}  // namespace tarvo

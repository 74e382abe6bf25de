// The main program TARVO_QW: it builds the colour palette, configures the command window, the
// graphics window and the info window, opens the run log with its start banner, hands the start
// macro to the command reader, selects the dialog language and runs the main loop. The main loop
// is a state machine around the dispatcher TARVO: the dispatcher takes the loop state and returns
// the next one, and the loop brings what that state asks for (a new command, further input for
// the command under way, or a click in the graphics window).
//
// The program ends inside a command (EXIT, STOP) or when the input ends: both run the close-down,
// which throws ProgramStop; the program's body catches it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/frame/frame.h"
#include "plotlib/screen_driver.h"
#include "session/session_state.h"

namespace tarvo {

class Program;

// The dispatcher's next state for `state`. An exception that escapes a command is reported as one
// line, and the program goes on with a new command (state 1).
int run_dispatcher(Program& p, int state);

// The main program. Returns only by exception: ProgramStop at the end of the run.
[[noreturn]] void TARVO_QW(Program& p);

// The colour table's ramp: entries 17..222 from black through blue, cyan, green and yellow to red,
// with the fixed colours 0..16 below it. Sets the highest ramp index of PLOT_SETTINGS.
void build_colour_table(Program& p);

// The name of the run log for the date "dd.mm.yyyy": "Tarvo-log-yyyy-mm-dd.txt".
std::string run_log_name(std::string_view date);

// Math-error policy. The system's math run time called a hook when an elementary function failed,
// and the hook made the result 0 so that the calculation went on without a message. C++ math
// functions call no hook: they return NaN or an infinity (with errno). Code that needs the
// system's behaviour passes the result through MATHERRQQ, which gives 0 for a failed result.
inline double MATHERRQQ(double result) { return std::isfinite(result) ? result : 0.0; }

}  // namespace tarvo

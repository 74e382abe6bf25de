// The picture commands: HCOP makes the PostScript hardcopy of the graphics window.
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"

namespace tarvo::commands {

// m := INT(argument 2). A negative m is the kind −m without a comment; a kind whose last digit is
// at most 5 asks for a comment line first (state 205), a larger one goes on without.
int HCOP(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  const int m = whole(p.ARG_RECORD.ARG_VALUE[2]);
  if (m < 0) {
    s.hcop_mode = -m;
    s.hcop_comment_flag = -1;
  } else if (m % 10 <= 5) {
    s.hcop_mode = m;
    s.hcop_comment_flag = 1;
    return ask_comment_line(p, 205);
  } else {
    s.hcop_mode = m;
    s.hcop_comment_flag = 0;
  }
  return resume_command(p, 205);
}

}  // namespace tarvo::commands

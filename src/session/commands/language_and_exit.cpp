// LANG switches the dialog language; EXIT and STOP end the program through the close-down; the
// unassigned numbers 165..179 do nothing.
#include <string_view>

#include "interp/language_selection.h"
#include "program/program.h"
#include "session/close_down.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"

namespace tarvo::commands {

int LANG(Program& p) {
  SET_LANG(p, p.ARG_RECORD.ARG_TEXT[1].view().substr(0, 1), 1);
  return END_COMMAND(p);
}

int EXIT(Program& p) { NULBOK(p, 1); }

// The close-down with mode 1 (the farewell and the whole close-down) ends the program; its second
// step, NULBOK with mode 2, is where a declined system selection enters.
int STOP(Program& p) { NULBOK(p, 1); }

int UNASSIGNED(Program& p) { return END_COMMAND(p); }

}  // namespace tarvo::commands

namespace tarvo {

int close_down_declined(Program& p) { NULBOK(p, 2); }

}  // namespace tarvo

// The file commands: OPEN gives one of the user's file slots (protocol, card file, punch file, the
// fixed-point listing) a new file and opens it; CLOSE closes one of them. The other slots belong to
// the program (the system library, help, batch and scratch files) and are refused.
#include <algorithm>
#include <string>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

bool user_slot(int k) { return k == SLOT_PROTOCOL || k == SLOT_INPUT_FILE || k == SLOT_OUTPUT_FILE || k == SLOT_FIXI; }

}  // namespace

int OPEN(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int k = whole(a.ARG_VALUE[2]);
  // Opening a program slot would close its file behind the routines that own it (the library above
  // all): only the user's slots are opened.
  if (!user_slot(k)) {
    ERRMESS(p, 286);
    return END_COMMAND(p);
  }
  // Without a name typed the file manager asks for the file.
  std::string name;
  if (statement_item(p, 1).kind == 'X')
    name = std::string(a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::max(a.LONG_TEXT_LENGTH[1], 0))));
  int unit = 0;
  INIT_SETNAME(p, k, name, unit);
  int state = 0;
  INIT(p, k, 0, state);
  if (state == 0) ERRMESS(p, 285);
  return END_COMMAND(p);
}

int CLOSE(Program& p) {
  const int k = whole(p.ARG_RECORD.ARG_VALUE[1]);
  if (user_slot(k)) {
    INIT_CLOSE(p, k);
  } else {
    ERRMESS(p, 286);
  }
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

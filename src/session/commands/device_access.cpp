// The device commands: INQU writes the punch record of an element or a ring quantity; XEIN reads
// element values from the machine and XAUS sends them, both through the device dispatcher.
#include "interp/command_records.h"
#include "online/device_access.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "program/program.h"

namespace tarvo::commands {

namespace {

// XEIN and XAUS: element numbers as typed plus one, the virtual accelerator, the mode's action.
int device_transfer(Program& p, bool send) {
  const ArgRecord& a = p.ARG_RECORD;
  const int mode = whole(a.ARG_VALUE[4]);
  const int action = send ? 2 * mode : 2 * mode - 1;
  VAZUVA(p, whole(a.ARG_VALUE[1]) + 1, whole(a.ARG_VALUE[2]) + 1, whole(a.ARG_VALUE[3]), whole(a.ARG_VALUE[5]),
         action);
  return END_COMMAND(p);
}

}  // namespace

int INQU(Program& p) {
  const int n = whole(p.ARG_RECORD.ARG_VALUE[1]);
  if (n > 0) {
    SEND_MAG(p, n + 1, " ");
  } else {
    const StatementItem item = statement_item(p, 1);
    SEND_MAG(p, 0, item.text.view());
  }
  return END_ASK_AGAIN(p);
}

int XEIN(Program& p) { return device_transfer(p, false); }
int XAUS(Program& p) { return device_transfer(p, true); }

}  // namespace tarvo::commands

// The device commands: INQU writes the punch record of an element or a ring quantity; XEIN reads
// element values from the machine and XAUS sends them, both through the device dispatcher.
#include <algorithm>
#include <cstdlib>

#include "interp/command_records.h"
#include "interp/output_path.h"
#include "online/device_access.h"
#include "online/online_texts.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "program/program.h"

namespace tarvo::commands {

namespace {

// Whether an element of first..last is a fit variable (the elements mode 2 of XAUS sends).
bool fit_variable_in(const Program& p, int first, int last) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int n = std::max(first, 2); n <= std::min(last, t.count); ++n) {
    const int code = std::abs(t.coupling(n));
    if (code >= 1 && code <= 103) return true;
  }
  return false;
}

// XEIN and XAUS: element numbers as typed plus one, the virtual accelerator, the mode's action.
// A send says how many values went out, and where mode 2 (fit variables only) found none, how to
// send every magnet of the range.
int device_transfer(Program& p, bool send) {
  const ArgRecord& a = p.ARG_RECORD;
  const int mode = whole(a.ARG_VALUE[4]);
  const int action = send ? 2 * mode : 2 * mode - 1;
  VAZUVA(p, whole(a.ARG_VALUE[1]) + 1, whole(a.ARG_VALUE[2]) + 1, whole(a.ARG_VALUE[3]), whole(a.ARG_VALUE[5]),
         action);
  if (send) {
    const int sent = p.ONLINE_STATE.values_sent;
    show_message(p, TEXT_VALUES_SENT, {sent}, 0);
    if (sent == 0 && mode == 2 && !fit_variable_in(p, whole(a.ARG_VALUE[1]) + 1, whole(a.ARG_VALUE[2]) + 1))
      show_message(p, TEXT_SENDS_FIT_VARIABLES_ONLY, {}, 0);
  }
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

// The test command: the seven data values after the function code go to the test tools' frame;
// with the protocol on, one record of the call is written to the protocol file.
#include "batch/test_tools.h"
#include "interp/file_slots.h"
#include "model/constants.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

int TEST_TOOLS(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  ToolArgs x;
  for (int k = 0; k < 7; ++k) {
    x.x[static_cast<std::size_t>(k)] = a.ARG_VALUE[k + 2];
    x.text[static_cast<std::size_t>(k)] = a.ARG_TEXT[k + 2];
  }
  // A function code that is not given or does not fit an integer selects no tool.
  const double code = a.ARG_VALUE[1];
  const int n = code == NO_VALUE ? 0 : whole(code, 0);
  WOZ_NJU(p, n, x);
  if (p.RUN_FLAGS.protocol_on()) {
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], "('+',16X,I6,7F16.6)",
                  {n, a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], a.ARG_VALUE[5], a.ARG_VALUE[6], a.ARG_VALUE[7],
                   a.ARG_VALUE[8]});
  }
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

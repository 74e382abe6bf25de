// The diagnostics and orbit-correction commands: monitor readings SPOS and their use KPOS, the
// orbit bumps DEFBUMP and BUMP.
#include "diagnostics/monitor_readings.h"
#include "diagnostics/orbit_bumps.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

double argument(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }

}  // namespace

int SPOS(Program& p) {
  const int element = table_position(argument(p, 1));
  double desired = argument(p, 3);
  // A desired position left out keeps the monitor's own, so that no "no value" mark enters a fit.
  if (desired == NO_VALUE && element >= 1 && element <= p.ELEMENT_TABLE.count)
    desired = p.ELEMENT_TABLE.param(element, 5);
  const int result = SUFKOP(p, element, argument(p, 2), desired, typed(p, 2));
  if (result > 3) ERRMESS(p, result);
  return END_COMMAND(p);
}

int KPOS(Program& p) {
  const int result = SUFKAT(p, whole(argument(p, 1)), table_position(argument(p, 2)), table_position(argument(p, 3)));
  if (result > 3) ERRMESS(p, result);
  return END_COMMAND(p);
}

int DEFBUMP(Program& p) {
  const int result = tarvo::DEFBUMP(p);
  show_formatted(p, "(A,I3)", {" --- defbump=", result}, 0);
  return END_COMMAND(p);
}

int BUMP(Program& p) {
  tarvo::BUMPI(p);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

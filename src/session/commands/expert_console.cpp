// The command QOXEXP: in the second and third edition it opens the expert console, whose lines the
// continuation state 207 hands to the console one by one until "-x"; in the other editions it
// ends at once. Also installs the hook by which the operator tools run command texts.
#include "operator/expert_console.h"

#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/dispatcher_internal.h"
#include "session/nested_runner.h"

namespace tarvo::commands {

int QOXEXP(Program& p) {
  const int edition = p.SETTINGS_VARIABLES.xversion;
  if (edition != 2 && edition != 3) return END_COMMAND(p);
  return ask_command_line(p, 207);
}

void install_operator_tools(Program& p) {
  p.OPERATOR_STATE.TARVO_CALL = [](Program& q, int mode, std::string_view text) { return TARVO_CALL(q, mode, text); };
}

}  // namespace tarvo::commands

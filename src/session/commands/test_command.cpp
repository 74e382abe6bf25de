// The test command: the seven data values after the function code go to the test tools' frame,
// each only when the statement gave it (a slot left out reaches the tool as not given, never as
// the value of an earlier call); with the protocol on, one record of the call is written to the
// protocol file.
#include <string>

#include "batch/test_tools.h"
#include "interp/file_slots.h"
#include "model/constants.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

int TEST_TOOLS(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const auto given = [&a](int k) { return (a.ARG_GIVEN_BITS & (1 << (k - 1))) != 0; };
  ToolArgs x;
  for (int k = 0; k < 7; ++k) {
    const bool typed = given(k + 2);
    x.x[static_cast<std::size_t>(k)] = typed ? a.ARG_VALUE[k + 2] : NO_VALUE;
    x.text[static_cast<std::size_t>(k)] = typed ? a.ARG_TEXT[k + 2] : FixedText<16>();
  }
  // A function code that is not given or does not fit an integer selects no tool.
  const double code = given(1) ? a.ARG_VALUE[1] : NO_VALUE;
  const int n = code == NO_VALUE ? 0 : whole(code, 0);
  WOZ_NJU(p, n, x);
  if (p.RUN_FLAGS.protocol_on()) {
    // A value not given leaves its field blank.
    std::string record = fio::format_record("('+',16X,I6)", {n});
    for (double v : x.x) record += v == NO_VALUE ? std::string(16, ' ') : fio::format_record("(F16.6)", {v});
    p.units.write_record(p.UNIT_TABLE[UNIT_PROTOCOL], record.substr(0, record.find_last_not_of(' ') + 1));
  }
  p.RUN_FLAGS.status_refresh = true;
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

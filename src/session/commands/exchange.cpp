// The export command: hands the file name (the last export's when none is typed), the type, the
// mode and the element range to the export dispatcher.
#include <algorithm>
#include <string>

#include "exchange/export_dispatcher.h"
#include "interp/path_names.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "program/program.h"

namespace tarvo::commands {

int EXPORT(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  std::string name;
  if (a.ARG_GIVEN_BITS & 1) {
    name = std::string(a.LONG_TEXT_UNFOLDED[1].view().substr(0, static_cast<std::size_t>(std::clamp(a.LONG_TEXT_LENGTH[1], 0, 256))));
  } else {
    name = std::string(p.PATH_NAMES.slot[PATH_EXPORT_NAME].view().substr(0, 256));
  }
  const int mode = std::max(whole(a.ARG_VALUE[3]), 0);
  tarvo::EXPORT(p, name, a.ARG_TEXT[2].view(), mode, whole(a.ARG_VALUE[4]) + 1, whole(a.ARG_VALUE[5]) + 1);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

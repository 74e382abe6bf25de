// The export and import commands: they hand the file name (the last export's or import's when none
// is typed), the type, the mode and the element range or second mode to the exchange dispatcher. A
// number in the type place of IMPORT is the mode of an import of the program's own exchange file.
#include <algorithm>
#include <string>

#include "exchange/exchange_import.h"
#include "exchange/export_dispatcher.h"
#include "interp/command_reader.h"
#include "interp/path_names.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "program/program.h"

namespace tarvo::commands {

namespace {

// The typed file name (its first 256 characters), or the name the dispatcher remembered in `slot`.
std::string typed_or_remembered(const Program& p, int slot) {
  const ArgRecord& a = p.ARG_RECORD;
  if ((a.ARG_GIVEN_BITS & 1) == 0) return std::string(p.PATH_NAMES.slot[slot].view().substr(0, 256));
  const auto length = static_cast<std::size_t>(std::clamp(a.LONG_TEXT_LENGTH[1], 0, 256));
  return std::string(a.LONG_TEXT_UNFOLDED[1].view().substr(0, length));
}

}  // namespace

int EXPORT(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const std::string name = typed_or_remembered(p, PATH_EXPORT_NAME);
  const int mode = std::max(whole(a.ARG_VALUE[3]), 0);
  tarvo::EXPORT(p, name, a.ARG_TEXT[2].view(), mode, whole(a.ARG_VALUE[4]) + 1, whole(a.ARG_VALUE[5]) + 1);
  return END_COMMAND(p);
}

int IMPORT(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const std::string name = typed_or_remembered(p, PATH_IMPORT_NAME);
  double value = 0.0;
  FixedText<16> type_text;
  char kind = ' ';
  GETANW_ARG(p, 2, ' ', value, type_text, kind);
  if (kind == 'D') {
    const int mode2 = (a.ARG_GIVEN_BITS & 4) ? whole(a.ARG_VALUE[3]) : 1;
    tarvo::IMPORT(p, name, "M", whole(value), mode2);
  } else {
    const int mode2 = (a.ARG_GIVEN_BITS & 8) ? whole(a.ARG_VALUE[4]) : 1;
    tarvo::IMPORT(p, name, a.ARG_TEXT[2].view(), whole(a.ARG_VALUE[3]), mode2);
  }
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

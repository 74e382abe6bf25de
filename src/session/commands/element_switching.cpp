// The commands that change single properties of elements without changing the structure of the
// line: switching stretches off and on (LAZY, BUSY), coupling pairs (KORE), increments (IELE), the
// multipole order (MORD), the fringe-field lenses of quadrupoles (QURF), the floor-plan start
// (LOCUS), shifting elements between drifts (POSI), the extended labels (XLABEL), and LABEL and
// UNSV, which change nothing.
#include <algorithm>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "model/constants.h"
#include "model/element_commands.h"
#include "model/element_queries.h"
#include "model/multipole_order.h"
#include "model/preparation_pass.h"
#include "model/floor_plan.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

int switch_elements(Program& p, bool lazy) {
  if (refused_unknown_label(p, {1, 2})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  busy_lazy_command(p, lazy, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], typed(p, 4));
  return END_COMMAND(p);
}

}  // namespace

int LAZY(Program& p) { return switch_elements(p, true); }

int BUSY(Program& p) { return switch_elements(p, false); }

int KORE(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (a.ARG_GIVEN_COUNT <= 0) {
    VARUS(p);
    return END_COMMAND(p);
  }
  kore_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], true);
  // The next pair, until an answer without numbers ends the command.
  return END_ASK_AGAIN(p);
}

int IELE(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  iele_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3]);
  return END_COMMAND(p);
}

int MORD(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  const int order = whole(a.ARG_VALUE[1]);
  const int mode = whole(a.ARG_VALUE[2]);
  MORDS(p, order, mode);
  protocol_formatted(p, "('+',16X,2I6)", {order, mode});
  return END_RECALC(p);
}

int UNSV(Program& p) {
  show_message(p, 96, {}, 0);
  return END_COMMAND(p);
}

int QURF(Program& p) {
  if (refused_unknown_label(p, {1, 2})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  qurf_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3]);
  return END_COMMAND(p);
}

int LOCUS(Program& p) {
  if (refused_unknown_label(p, {1})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  const StatementItem second = statement_item(p, 2);
  if (second.kind == 'S' && typed(p, 2)) {
    // The start marker of a stored system: its name in place of x, its element (number or label)
    // in place of y, the decimal digits of the fourth number choose what is imposed.
    const StatementItem third = statement_item(p, 3);
    const std::string system(second.text.view());
    const std::string label = third.kind == 'S' ? std::string(third.text.view()) : std::string();
    locus_library_command(p, a.ARG_VALUE[1], system, a.ARG_VALUE[3], label, a.ARG_VALUE[4], typed(p, 4));
    return END_COMMAND(p);
  }
  locus_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], a.ARG_GIVEN_BITS >> 1);
  return END_COMMAND(p);
}

int POSI(Program& p) {
  if (refused_unknown_label(p, {1, 2})) return END_COMMAND(p);
  const ArgRecord& a = p.ARG_RECORD;
  // Only the first element typed: the stretch is that element alone.
  const bool to_given = !(typed(p, 1) && !typed(p, 2));
  const int result = posi_command(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], to_given, true);
  // The routine ran the preparation pass itself unless it refused; a refusal ends the same way.
  return result >= 0 ? END_COMMAND(p) : END_RECALC(p);
}

int LABEL(Program& p) { return END_COMMAND(p); }

int XLABEL(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  // A number typed for the free text names the label kind to copy from.
  double value = 0.0;
  FixedText<16> argument;
  char type = ' ';
  GETANW_ARG(p, 3, ' ', value, argument, type);
  const int source = type == 'V' ? trunc_to_int(value).value_or(0) : 0;
  // The element index is the element number plus one; a number that is none is refused there.
  const std::optional<std::int32_t> number = trunc_to_int(a.ARG_VALUE[1]);
  const int element = number && *number < MAX_ELEMENTS ? *number + 1 : 0;
  const int length = std::max(a.LONG_TEXT_LENGTH[1], 0);
  const int result = LABEL_EXT(p, element, trunc_to_int(a.ARG_VALUE[2]).value_or(-1),
                               a.LONG_TEXT[1].view().substr(0, static_cast<std::size_t>(length)), length, source);
  if (result > 0) ERRMESS(p, result);
  return END_ASK_AGAIN(p);
}

}  // namespace tarvo::commands

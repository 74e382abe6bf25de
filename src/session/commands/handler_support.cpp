// Shared steps of the command handlers.
#include "session/commands/handler_support.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/command_table.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

int whole(double value, int if_nan) { return saturate_to_int(value, if_nan); }

// Element number 0, the start of the line, is table index 1; a typed 3.7 gives whole 3 and index
// 4.
int table_position(double value) { return whole(value) + 1; }

// Item k is bit k-1 of ARG_GIVEN_BITS, so item 3 tests the mask 4 and item 10 the mask 512.
bool typed(const Program& p, int k) { return (p.ARG_RECORD.ARG_GIVEN_BITS & (1 << (k - 1))) != 0; }

StatementItem statement_item(Program& p, int n) {
  StatementItem item;
  // Outside a stored procedure the command reader supplies the value, text and kind itself.
  if (!p.RUN_FLAGS.procedure_running) {
    GETANW_ARG(p, n, ' ', item.value, item.text, item.kind);
    return item;
  }
  const ArgRecord& a = p.ARG_RECORD;
  // A slot number outside 1..ARG_SLOTS, or beyond the command's own argument count below, leaves
  // the item blank with kind ' '.
  if (n < 1 || n > ARG_SLOTS) return item;
  const CommandRecord& r = current_command_record(p);
  // Clamping keeps the lookup of the argument count and ARG_START inside the command table.
  const int command = std::clamp(a.command, 1, LAST_COMMAND_SLOT);
  if (n > r.argument_count(command)) return item;
  item.value = a.ARG_VALUE[n];
  item.text = a.ARG_TEXT[n];
  // The command's argument types start at ARG_START[command], so item n's type letter sits n-1
  // places further on.
  switch (r.ARG_KINDS[r.ARG_START[command] + n - 1]) {
    case 'C':
    case 'D':
      item.kind = 'C';
      break;
    case 'X':
    case 'V':
      item.kind = 'V';
      break;
    default:
      item.kind = 'R';
      break;
  }
  return item;
}

bool refused_unknown_label(Program& p, std::initializer_list<int> items) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int k : items) {
    if (!typed(p, k)) continue;
    const StatementItem item = statement_item(p, k);
    // Only a name typed in a number argument is checked; during a procedure run no item has kind
    // S, so nothing is refused there.
    if (item.kind != 'S') continue;
    bool carried = false;
    for (int i = 1; i <= t.count && !carried; ++i) carried = t.label(i).view() == item.text.view();
    if (carried) continue;
    // The message shows at most the first 8 characters of the label.
    const std::string label(item.text.view().substr(0, 8));
    show_message(p, 301, {std::string_view(label)}, 0);
    return true;
  }
  return false;
}

bool protocol_unit_open(Program& p) { return p.units.inquire(p.UNIT_TABLE[UNIT_PROTOCOL]).opened; }

int show_items(Program& p, std::string_view format, std::span<const fio::OutItem> items, int mode) {
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  // The status of the internal write is kept in IO_STATUS, and ZEISIG still receives the record
  // count that was written.
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, format, items, &written, &p.units.format_cache());
  ZEISIG(p, written, mode);
  return written;
}

void protocol_unit_write(Program& p, std::string_view format, std::span<const fio::OutItem> items) {
  if (protocol_unit_open(p)) p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], format, items);
}

int end_by_follow_up(Program& p, int code) {
  switch (code) {
    case 2: return END_MARK_STALE(p);
    case 3: return END_COMMAND(p);
    default: return END_RECALC(p);
  }
}

bool refuse_compressed(Program& p) {
  const std::string keyword(used_part(p.SESSION_LOOP_STATE.CUR_KEYWORD.view()));
  show_message(p, 165, {std::string_view(keyword)}, 0);
  return true;
}

bool refused_when_compressed(Program& p) {
  // Any non-zero compression state refuses the command.
  if (p.CALC_CONTROL.COMPRESSION_STATE == 0) return false;
  return refuse_compressed(p);
}

}  // namespace tarvo::commands

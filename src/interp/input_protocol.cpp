// Registration of the echo units and the echo of input lines and prompts to them.
#include "interp/input_protocol.h"

#include <algorithm>
#include <string>

#include "program/program.h"

namespace tarvo {

namespace {

// Card images are 72 columns wide: a level-1 unit of exactly this width gets lines without the
// leading blank of listing records.
constexpr int CARD_WIDTH = 72;

// Writes one record to `unit`, but only while the unit is open: a unit that its owner has closed
// while it is still registered receives nothing.
void put(Program& p, int unit, std::string_view record) {
  if (!p.units.inquire(unit).opened) return;
  p.units.write_record(unit, record);
}

std::string blank_then(std::string_view text) {
  std::string record(1, ' ');
  record += text;
  return record;
}

void echo_to(Program& p, const EchoUnit& e, std::string_view text, int n, int working_mode, bool keep_prefix) {
  const InputProtocolState& s = p.INPUT_PROTOCOL;
  // Level-1 units get only the bare line. It is cut to 72 characters on a card unit, and elsewhere
  // to width − 1 characters behind a blank, so the record never exceeds the width.
  if (e.level == 1) {
    if (e.width == CARD_WIDTH) {
      put(p, e.unit, text.substr(0, static_cast<std::size_t>(std::clamp(std::min(n, CARD_WIDTH), 0, n))));
    } else {
      put(p, e.unit, blank_then(text.substr(0, static_cast<std::size_t>(std::clamp(std::min(n, e.width - 1), 0, n)))));
    }
    return;
  }
  const int m = std::clamp(std::min(n, e.width - 1), 0, n);
  const std::string_view line = text.substr(0, static_cast<std::size_t>(m));
  if (working_mode == 3 || keep_prefix) {
    put(p, e.unit, blank_then(line));
    return;
  }
  if (working_mode != 1) return;
  const int pre = std::clamp(std::min(e.width - 1, s.prefix_length), 0, ECHO_PREFIX_WIDTH);
  const std::string_view prefix = s.ECHO_PREFIX.view().substr(0, static_cast<std::size_t>(pre));
  // The prefix and the line share one record when together they fit the width; otherwise each gets
  // its own record. With width 80 and a 20-character prefix, a 60-character line joins the prefix
  // and a 70-character line does not.
  if (pre + m <= e.width) {
    std::string record = blank_then(prefix);
    record += ' ';
    record += line;
    put(p, e.unit, record);
  } else {
    put(p, e.unit, blank_then(prefix));
    put(p, e.unit, blank_then(line));
  }
}

}  // namespace

void LOGBUX(Program& p, int unit, int level, int width) {
  if (width < CARD_WIDTH || unit < 1 || unit > 99) return;
  auto& units = p.INPUT_PROTOCOL.ECHO_UNITS;
  // An already registered unit is updated in place. A new one takes the first entry whose unit is
  // 0, and the request is dropped when no entry is free.
  auto entry = std::find_if(units.begin(), units.end(), [unit](const EchoUnit& e) { return e.unit == unit; });
  if (entry == units.end()) {
    if (level == 0) return;
    entry = std::find_if(units.begin(), units.end(), [](const EchoUnit& e) { return e.unit == 0; });
    if (entry == units.end()) return;
  }
  if (level == 0) {
    // Unit 0 marks the entry as free for a later registration.
    entry->unit = 0;
    return;
  }
  *entry = EchoUnit{unit, level, width};
}

void LOGBUX_ECHO(Program& p, std::string_view text, int n, int mode) {
  InputProtocolState& s = p.INPUT_PROTOCOL;
  const int working_mode = mode == 4 ? 1 : mode;
  const bool keep_prefix = mode == 4;
  if (working_mode == 2) {
    if (n >= 1 && n <= ECHO_PREFIX_WIDTH) {
      s.ECHO_PREFIX = text.substr(0, static_cast<std::size_t>(n));
      s.prefix_length = n;
    }
    return;
  }
  n = std::min(n, static_cast<int>(text.size()));
  for (const EchoUnit& e : s.ECHO_UNITS) {
    if (e.unit == 0 || e.level < working_mode) continue;
    echo_to(p, e, text, n, working_mode, keep_prefix);
  }
  // A mode 1 or mode 3 echo uses the prefix up, even when no unit received it.
  if (!keep_prefix) s.prefix_length = 0;
}

}  // namespace tarvo

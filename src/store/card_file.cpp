// The card-file lookup. The file is read from its start at each lookup, so that whatever else reads
// the same unit in between (the quadrupole settings, an import) cannot lead the lookup astray; the
// lookup keeps only the line at which it stands.
#include "store/card_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "interp/file_slots.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

// One card's header as index_cards found it; `line` indexes the vector read by read_lines, so it
// counts from 0 like CardFileState::position.
struct CardHeader {
  int line = 0;  // position of the header line, from 0
  FixedText<4> key;
  int rows = 0;
  int values = 0;
  // A card spans its header, one line per six values (rounded up) and one line per row. For
  // example, 7 values and 2 rows give 1 + 2 + 2 = 5 lines.
  int lines() const { return 1 + (values + 5) / 6 + rows; }
};

// Same rounding as in lines(): 0 values need 0 lines, 6 need 1, 7 need 2.
int value_lines(int v) { return (v + 5) / 6; }

// The unit is rewound both before and after reading, so the next reader of it starts at the top.
// Reading stops at the first status other than IOSTAT_OK, whether that is the end or an error.
std::vector<std::string> read_lines(Program& p, int unit) {
  std::vector<std::string> lines;
  p.units.rewind(unit);
  std::string line;
  while (p.units.read_record(unit, line) == fio::IOSTAT_OK) lines.push_back(line);
  p.units.rewind(unit);
  return lines;
}

// The headers of the cards; `damaged` tells that a header could not be read (cards after it are out
// of reach).
std::vector<CardHeader> index_cards(const std::vector<std::string>& lines, bool& damaged) {
  std::vector<CardHeader> cards;
  damaged = false;
  // The loop jumps from header to header by each card's line count. A header whose fields fail to
  // read, or whose counts are negative, ends the index with `damaged` set.
  for (int at = 0; at < static_cast<int>(lines.size());) {
    CardHeader h;
    h.line = at;
    std::string key;
    if (fio::read_internal(lines[static_cast<std::size_t>(at)], "(A4,6X,I3,I4)", {fio::SizedString{&key, 4}, &h.rows, &h.values}) != fio::IOSTAT_OK ||
        h.rows < 0 || h.values < 0) {
      damaged = true;
      break;
    }
    h.key = key;
    cards.push_back(h);
    at += h.lines();
  }
  return cards;
}

}  // namespace

void KARIN(Program& p, std::string_view key, int number, FixedText<52>& title, std::span<double> values,
           std::span<std::int32_t> rows, int& nvalues, int& nrows, int& status) {
  CardFileState& s = p.CARD_FILE;
  // -1 sticks for the run: once opening failed, later calls return -1 without trying again.
  if (s.file_state == -1) {
    status = -1;
    return;
  }
  if (s.file_state == 0) {
    int state = 0;
    INIT(p, SLOT_INPUT_FILE, 1, state);
    s.file_state = state == 0 ? -1 : 1;
    if (s.file_state == -1) {
      status = -1;
      return;
    }
  }
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_INPUT_FILE, name, unit);
  const std::vector<std::string> lines = read_lines(p, unit);
  bool damaged = false;
  const std::vector<CardHeader> cards = index_cards(lines, damaged);
  const FixedText<4> wanted(key.substr(0, std::min<std::size_t>(4, key.size())));
  int matches = 0;
  const CardHeader* found = nullptr;
  for (const CardHeader& h : cards) {
    // `matches` counts only cards with the key. With number 0 it takes the first such card whose
    // header is at or after `position`. For example, with position 12 and matching headers at 0, 5
    // and 14, it takes the one at 14.
    if (!wanted.is_blank() && !(h.key.view() == wanted.view())) continue;
    ++matches;
    if (matches == number || (number == 0 && h.line >= s.position)) {
      found = &h;
      break;
    }
  }
  if (found == nullptr) {
    // Resetting to 0 makes the next number-0 lookup start again from the top. A damaged index
    // outranks statuses 1 and 2, since cards past it cannot be reached.
    s.position = 0;
    status = damaged ? CARD_DAMAGED : (matches == 0 ? 1 : 2);
    return;
  }
  const CardHeader& h = *found;
  fio::read_internal(lines[static_cast<std::size_t>(h.line)], "(20X,A)", {fio::TextRef{title.data(), 52}});
  // Status starts at 2, so the cut flags add up to 3, 4 or 5; it turns into 0 at the end only if
  // nothing was cut.
  status = 2;
  if (nvalues > 0 && nvalues < h.values) status += 1;
  if (nrows > 0 && nrows < h.rows) status += 2;
  // A request of 0 or less takes nothing and is never counted as cut. The span also caps the count
  // without raising a status: asking for 10 from a card of 8 with a span of 5 takes 5, status 0.
  nvalues = std::clamp(std::min(nvalues, h.values), 0, static_cast<int>(values.size()));
  nrows = std::clamp(std::min(nrows, h.rows), 0, static_cast<int>(rows.size() / 18));
  // Lines past the file's end read as empty, so a card whose counts overrun the file does not
  // index out of range.
  const auto line_at = [&](int k) -> const std::string& {
    static const std::string none;
    return k < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(k)] : none;
  };
  for (int j = 0; j < nvalues; ++j) {
    const std::string& line = line_at(h.line + 1 + j / 6);
    // Value j sits on value line j / 6, at column 14 * (j % 6). For example, j = 7 is on the
    // second value line, at column 14.
    const std::size_t column = static_cast<std::size_t>(14 * (j % 6));
    const std::string field = column < line.size() ? line.substr(column, 14) : std::string();
    // A bad field returns at once: `position` is not moved, and the earlier values stay filled.
    if (fio::read_internal(field, "(E14.6)", {&values[static_cast<std::size_t>(j)]}) != fio::IOSTAT_OK) {
      status = CARD_DAMAGED;
      return;
    }
  }
  for (int j = 0; j < nrows; ++j) {
    FixedText<72> row(line_at(h.line + 1 + value_lines(h.values) + j));
    // Each row is copied as 72 bytes, that is 18 four-byte words, at word 18 * j of `rows`.
    std::memcpy(rows.data() + 18 * j, row.data(), 72);
  }
  // Moving past the whole card lets the next number-0 lookup return the following matching card.
  s.position = h.line + h.lines();
  if (status == 2) status = 0;
}

}  // namespace tarvo

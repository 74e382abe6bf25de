// BIGBOS. The counted layout is "nnnn - KEY  - dd.mm.yy -" and the run-kind word; the time-based
// layout puts the time of day in thousandths of a day and a letter in front instead. The counter
// runs from 9999 back to 1 and the letter from "Z" back to "A", so an identifier never grows past
// its 28 characters.
#include "batch/case_identifier.h"

#include <string>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/time_helpers.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int SLOT_CASE_NUMBERS = 13;
constexpr int LARGEST_COUNTER = 9999;
constexpr int TEXT_NO_NUMBERING = 11;

bool blank(std::string_view key) { return key.find_first_not_of(' ') == std::string_view::npos; }

std::string key4(std::string_view key) {
  std::string k(key.substr(0, 4));
  k.resize(4, ' ');
  return k;
}

// dd.mm.yy from dd.mm.yyyy.
std::string short_date(const std::string& date) { return date.substr(0, 6) + date.substr(8, 2); }

std::string right4(int n) {
  std::string s = std::to_string(n);
  return std::string(s.size() < 4 ? 4 - s.size() : 0, ' ') + s;
}

int counter_unit(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_CASE_NUMBERS, name, unit);
  return unit;
}

// Returns false when the counter file cannot be opened (the file state then stays 0).
bool first_call(Program& p, CaseNumbering& n) {
  UHRDAT(p, n.time, n.date);
  int state = 0;
  INIT(p, SLOT_CASE_NUMBERS, 2, state);
  if (state != SLOT_EXISTING && state != SLOT_CREATED) return false;
  n.file_state = state;
  if (n.file_state == SLOT_EXISTING) {
    // A first record that does not begin with a number counts as 0.
    std::int32_t counter = 0;
    if (p.units.read(counter_unit(p), "(I4)", {&counter}) != fio::IOSTAT_OK) counter = 0;
    n.counter = counter;
  } else if (n.file_state == SLOT_CREATED) {
    n.counter = 0;
  }
  return true;
}

void counted(Program& p, CaseNumbering& n, std::string_view key, FixedText<28>& id) {
  const int unit = counter_unit(p);
  p.units.rewind(unit);
  if (blank(key)) {
    std::string stored;
    if (p.units.read_record(unit, stored) == fio::IOSTAT_OK) id = std::string_view(stored).substr(0, 28);
    return;
  }
  n.counter = n.counter >= LARGEST_COUNTER || n.counter < 0 ? 1 : n.counter + 1;
  const std::string text =
      right4(n.counter) + " - " + key4(key) + " - " + short_date(n.date) + " -" + std::string(id.view().substr(24, 4));
  id = text;
  p.units.rewind(unit);
  p.units.write_record(unit, id.view());
  p.units.endfile(unit);
  p.units.flush(unit);
}

void time_based(CaseNumbering& n, std::string_view key, FixedText<28>& id) {
  if (blank(key)) return;
  const int h = std::stoi(n.time.substr(0, 2));
  const int m = std::stoi(n.time.substr(3, 2));
  const int s = std::stoi(n.time.substr(6, 2));
  const int number = static_cast<int>(static_cast<float>(3600 * h + 60 * m + s) / 86.4f);
  n.letter_code = n.letter_code >= 'Z' ? 'A' : n.letter_code + 1;
  std::string digits = std::to_string(number);
  digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, ' ');
  const std::string text = digits + static_cast<char>(n.letter_code) + " - " + key4(key) + " - " + short_date(n.date) +
                           " -" + std::string(id.view().substr(24, 4));
  id = text;
}

}  // namespace

void BIGBOS(Program& p, std::string_view key, FixedText<28>& id) {
  CaseNumbering& n = p.BATCH_STATE.numbering;
  if (n.file_state == 0 && !first_call(p, n)) {
    // Without a counter file a blank key changes nothing and leaves the file to be tried again.
    if (blank(key)) return;
    n.file_state = -1;
    n.letter_code = 64;
    show_message(p, TEXT_NO_NUMBERING, {}, 0);
  }
  if (n.file_state == -1) {
    time_based(n, key, id);
    return;
  }
  counted(p, n, key, id);
}

}  // namespace tarvo

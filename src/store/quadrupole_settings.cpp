// LESM and LESM_SAVM.
#include "store/quadrupole_settings.h"

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "platform/fio/internal_file.h"
#include "model/undo_journal.h"
#include "platform/fio/iostat.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/matrix_stores.h"

namespace tarvo {

namespace {

// Modification numbers run 0..18 once the sign is removed.
constexpr int LARGEST_MODIFICATION = 18;
constexpr int LIBRARY_ROOM = 20000;  // words a stored modification may hold

std::string keyword(const Program& p) { return std::string(p.SESSION_LOOP_STATE.CUR_KEYWORD.view().substr(0, 4)); }

// Shows the library status together with the command's four-letter keyword.
void library_error(Program& p, int status) { show_message(p, 160, {std::string_view(keyword(p)), status}, 0); }

// Common start: the number's checks and the protocol record. Returns the data set, 0 when refused.
int modification_set(Program& p, bool store, int& n, bool& negative) {
  // A negative number is accepted only for storing, where it empties the set; n is made positive
  // in the caller's variable. The data set follows CURRENT_SET: with CURRENT_SET 40, modification
  // 3 is set 44 and modification 0 set 41.
  negative = n < 0;
  n = std::abs(n);
  if ((negative && !store) || n > LARGEST_MODIFICATION) {
    show_message(p, 123, {std::string_view(keyword(p))}, 0);
    return 0;
  }
  protocol_formatted(p, "('+',16X,I5)", {n});
  return n + p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1;
}

// Sets the strengths of the quadrupoles up to the end element from `values` (in element order), as
// one undo step.
void apply_strengths(Program& p, const std::vector<double>& values) {
  ElementTable& t = p.ELEMENT_TABLE;
  std::size_t c = 0;
  // Values go out in table order to each element with |type| 3 up to the end element; the loop
  // stops when they run out, and surplus values stay unused.
  for (int i = 1; i <= p.CALC_CONTROL.END_ELEMENT && i <= t.count && c < values.size(); ++i) {
    if (std::abs(t.type(i)) != 3) continue;
    UNDO_MERK(p, UNDO_PARAMETER, 1, i);
    t.slot(i, 1) = values[c++];
  }
  mark_for_recalculation(p.CALC_CONTROL);
  UNDO_CLOSE(p);
}

// The next "MODI" entry of the card file from its present position; false (and rewound) when there
// is none left or the entry cannot be read.
bool card_entry(Program& p, std::vector<double>& values) {
  int state = 0;
  // The input file is opened for reading only when not open yet; an open file is read on from
  // where it stands, so repeated calls give successive entries.
  INIT_ISOPEN(p, SLOT_INPUT_FILE, state);
  if (state <= 0) {
    INIT(p, SLOT_INPUT_FILE, 1, state);
    if (state == 0) return false;
  }
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_INPUT_FILE, name, unit);
  std::string line;
  while (p.units.read_record(unit, line) == fio::IOSTAT_OK) {
    if (line.compare(0, 4, "MODI") != 0) continue;
    int m = 0;
    // The value count comes from columns 16 and 17 of the MODI line; the values follow on the next
    // records, six to a line.
    const bool counted = fio::read_internal(line, "(15X,I2)", {&m}) == fio::IOSTAT_OK;
    std::vector<float> read(static_cast<std::size_t>(counted && m > 0 ? m : 0));
    std::vector<fio::InItem> targets;
    for (float& v : read) targets.emplace_back(&v);
    // An entry without values, or with values that cannot be read, is refused.
    if (!counted || m < 1 || p.units.read(unit, "(6E14.6)", targets) != fio::IOSTAT_OK) break;
    values.assign(read.begin(), read.end());
    return true;
  }
  p.units.rewind(unit);
  return false;
}

}  // namespace

void LESM(Program& p, int n) {
  p.RESULT_BUFFER.set_tag("LESM    ");
  bool negative = false;
  int set = modification_set(p, false, n, negative);
  if (set == 0) return;
  std::vector<double> values;
  // Modification 0 first takes the next MODI entry of the card file; without one, a message and
  // then the library set CURRENT_SET + 1.
  if (n == 0) {
    if (card_entry(p, values)) {
      apply_strengths(p, values);
      return;
    }
    show_message(p, 123, {std::string_view(keyword(p))}, 0);
    set = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SET + 1;
  }
  int length = LIBRARY_ROOM;
  int status = 0;
  // Read into the result buffer from byte 8, so word 3 receives the count and words 4 onward the
  // values, the layout LESM_SAVM writes.
  RAMDAT_GET(p, set, p.RESULT_BUFFER.bytes().subspan(8), length, status);
  if (status != LIB_DONE) {
    library_error(p, status);
    return;
  }
  const ResultBuffer& b = p.RESULT_BUFFER;
  const int m = b.word_int(3);
  if (m <= 0) return;
  // The count word uses one of the words read, so at most length − 1 values are taken, e.g. 4 when
  // length is 5.
  for (int k = 1; k <= m && k < length; ++k) values.push_back(static_cast<double>(b.word_float(3 + k)));
  apply_strengths(p, values);
}

void LESM_SAVM(Program& p, int n) {
  ResultBuffer& b = p.RESULT_BUFFER;
  b.set_tag("SAVM    ");
  bool negative = false;
  const int set = modification_set(p, true, n, negative);
  if (set == 0) return;
  int status = 0;
  if (negative) {
    // A negative number stores an empty set of length 0.
    RAMDAT_PUT(p, set, {}, 0, status);
    flush_library(p, keyword(p));
    return;
  }
  const ElementTable& t = p.ELEMENT_TABLE;
  std::vector<double> strengths;
  // Strengths are gathered from every quadrupole of the table, not only up to the end element as
  // apply_strengths does.
  for (int i = 1; i <= t.count; ++i) {
    if (std::abs(t.type(i)) == 3) strengths.push_back(t.slot(i, 1));
  }
  if (strengths.empty()) {
    show_message(p, 124, {}, 0);
    return;
  }
  const int m = static_cast<int>(strengths.size());
  // Modification 0 goes to the storage journal instead of the library.
  if (n == 0) {
    KSTAUD(p, "MODIFIKAT.", p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view(), strengths);
    return;
  }
  // Word 3 holds the count m and words 4..m + 3 the strengths as single-precision patterns; m + 1
  // words are stored from byte 8.
  b.set_word(3, static_cast<std::uint32_t>(m));
  for (int k = 1; k <= m; ++k) b.set_word(3 + k, std::bit_cast<std::uint32_t>(static_cast<float>(strengths[static_cast<std::size_t>(k - 1)])));
  RAMDAT_PUT(p, set, b.bytes().subspan(8), m + 1, status);
  if (status != LIB_DONE) {
    library_error(p, status);
    return;
  }
  flush_library(p, keyword(p));
}

}  // namespace tarvo

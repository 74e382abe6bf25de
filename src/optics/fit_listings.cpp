// RECH_MESS and AVAR.
#include "optics/fit_listings.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "optics/fit_sets.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// PARAMETER_NUMBERS: the element editor's number of parameter slot 1..5.
constexpr int PARAMETER_NUMBERS[6] = {0, 5, 4, 6, 7, 8};

// Pads the text with spaces, or cuts it, to exactly `width` characters, so that each listing
// column starts at the same place.
std::string fixed_width(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Columns 15..91 of VARIABLE_LINE for element e and parameter slot s.
std::string variable_columns(const Program& p, int e, int s, double field) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // The label fills 16 columns, followed by the element number shown 0-based (e − 1), the editor's
  // parameter number, the coupling sign and the slot value; the field goes in the parenthesised
  // last column.
  return fio::format_record("(A16,'El-#',I5,' pos ',I1,' (V=',I3,')',F17.10,' (',F17.10,') ')",
                            {t.label(e).view(), e - 1, PARAMETER_NUMBERS[s], t.coupling(e), t.slot(e, s), field});
}

}  // namespace

int RECH_MESS(Program& p, int n, int status) {
  // The best chi of the last line search is printed only with statuses 3 and 4.
  const double best = p.BEAM_STATE.fit_values[SEARCH_BEST_CHI];
  switch (status) {
    case 0: show_message(p, 80, {n}, 0); break;
    case 1: show_message(p, 75, {}, 0); break;
    case 2: show_message(p, 81, {}, 0); break;
    case 3: show_message(p, 82, {n, best}, 0); break;
    case 4: show_message(p, 83, {n, best}, 0); break;
    default: return 0;
  }
  ZEISIG(p, 0, 0);
  return (status == 1 || status == 2) ? 1 : 2;
}

void AVAR(Program& p, int mode) {
  const int rows = std::clamp(p.CALC_CONTROL.FIT_ROW_COUNT, 0, FIT_ROWS);
  if (mode == 1 && rows == 0) {
    show_message(p, 75, {}, 0);
    return;
  }
  // Mode 2 lists only while the protocol is on; modes other than 1 and 2 list nothing.
  if (mode != 1 && !(mode == 2 && p.RUN_FLAGS.protocol_on())) return;
  const std::string_view and_text = message_text(p, 97);
  // Text 97 is cut at LSTR's length and padded to 14 columns; it labels every family member after
  // the first.
  const std::string family_label = fixed_width(std::string(and_text.substr(0, static_cast<std::size_t>(LSTR(and_text)))), 14);
  for (int k = 1; k <= rows; ++k) {
    const FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(k)];
    const int s = row.variable_slot;
    if (s < 1 || s > 5) continue;
    std::string label = fixed_width(fio::format_record(message_text(p, 90), {k}), 14);
    int guard = 0;
    // The walk starts at |variable_element| and follows next_coupled; the guard allows at most
    // MAX_ELEMENTS + 1 steps, so a cycle in the coupling chain cannot loop forever.
    for (int e = std::abs(row.variable_element); e != 0 && guard <= MAX_ELEMENTS; e = next_coupled(p, e), ++guard) {
      if (e > MAX_ELEMENTS) break;
      const double field = ELTES(p, e, p.ELEMENT_RECORD2[e].momentum);
      const std::string line = label + variable_columns(p, e, s, field);
      if (mode == 2) {
        // Length × field × 0.001; for example, length 500 and field 0.2 give 0.1.
        const double integrated = ELNG(p, e) * field * 0.001;
        p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], "(A,'  B*L=',F17.10)", {std::string_view(line), integrated});
      } else {
        p.LINE_BUFFER.set_line(1, line);
        ZEISIG(p, 1, 0);
      }
      // Only the first member of each family carries the row label.
      label = family_label;
    }
  }
}

}  // namespace tarvo

// BUSLAZ and the commands LAZY and BUSY.
#include "model/active_passive.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "common/numbers.h"
#include "interp/protocol_file.h"
#include "model/command_support.h"
#include "model/element_commands.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Filter 0 accepts every value, a positive filter only that value, a negative filter every value
// except its magnitude; for example, filter −5 rejects 5 and accepts 4.
bool passes(int filter, int value) {
  if (filter == 0) return true;
  if (filter > 0) return value == filter;
  return value != -filter;
}

}  // namespace

// Any mode other than the four switch modes returns before the stored filters are touched.
void BUSLAZ(Program& p, int from, int to, int mode, int typ, int sub, bool setsub) {
  if (mode != MAKE_ACTIVE && mode != MAKE_PASSIVE && mode != SAVE_AND_SWITCH_OFF && mode != RESTORE_SAVED) return;
  ElementTable& t = p.ELEMENT_TABLE;
  ModelState& s = p.MODEL_STATE;
  // The subtype filter survives only while the same nonzero type filter is given again; a zero or
  // changed type filter clears it, unless setsub then stores sub.
  if (typ == 0 || typ != s.type_filter) s.subtype_filter = 0;
  s.type_filter = typ;
  if (setsub) s.subtype_filter = sub;

  // The range never starts below index 2, so element 1 is never switched.
  const int start = std::max(from, 2);
  // Activating and passivating a compressed table stop at END_ELEMENT, while saving and restoring
  // (|mode| 2) still reach the table's last element.
  const bool compressed_limit = p.CALC_CONTROL.COMPRESSION_STATE != 0 && std::abs(mode) == 1;
  const int end = std::min(to, compressed_limit ? p.CALC_CONTROL.END_ELEMENT : t.count);
  // On an empty range nothing is recorded for undo, and neither recalculation nor fit invalidation
  // happens.
  if (start > end) return;
  for (int e = start; e <= end; ++e) {
    const int type = std::abs(t.type(e));
    // Types 21 and 22 compare their subtype by magnitude, every other type with its sign.
    const int subtype = (type == 21 || type == 22) ? std::abs(t.subtype(e)) : t.subtype(e);
    const bool filtered_subtype = type == 16 || type == 21 || type == 22 || type == 37;
    const int f = filtered_subtype ? s.subtype_filter : 0;
    const bool selected = passes(s.type_filter, type) && passes(f, subtype);
    UNDO_MERK(p, UNDO_CODE, 1, e);
    switch (mode) {
      case MAKE_ACTIVE:
        if (selected) t.type(e) = type;
        break;
      case MAKE_PASSIVE:
        // Without a type filter, elements of type 38 stay active when everything is passivated; an
        // explicit filter of 38 does switch them.
        if (selected && !(s.type_filter == 0 && type == 38)) t.type(e) = -type;
        break;
      case SAVE_AND_SWITCH_OFF:
        // Saving ignores both filters: the signed code of each element is kept, then made
        // negative.
        p.ELEMENT_AUX.REMEMBERED_TYPE[e] = t.type(e);
        t.type(e) = -type;
        break;
      default:
        // The remembered code goes back even when it is 0 (never saved), and the slot is cleared
        // for the next save.
        t.type(e) = p.ELEMENT_AUX.REMEMBERED_TYPE[e];
        p.ELEMENT_AUX.REMEMBERED_TYPE[e] = 0;
        break;
    }
  }
  UNDO_CLOSE(p);
  mark_for_recalculation(p.CALC_CONTROL);
  p.CALC_CONTROL.FIT_RESULT = false;
}

// Returns −1 with nothing changed when an index or a given filter does not convert; the last index
// is only converted after the first succeeded.
int busy_lazy_command(Program& p, bool lazy, double first, double last, double type_filter, double subtype_filter,
                      bool subtype_given) {
  const auto from = table_index(p, first);
  const auto to = from ? table_index(p, last) : std::nullopt;
  if (!to) return -1;
  int typ = 0;
  if (type_filter != NO_VALUE) {
    const auto n = whole_number(p, type_filter);
    if (!n) return -1;
    typ = *n;
  }
  int sub = 0;
  if (subtype_given) {
    const auto n = whole_number(p, subtype_filter);
    if (!n) return -1;
    sub = *n;
  }
  BUSLAZ(p, *from, *to, lazy ? MAKE_PASSIVE : MAKE_ACTIVE, typ, sub, subtype_given);
  // The typed numbers and whether the subtype was typed.
  const int typed_subtype = trunc_to_int(subtype_filter).value_or(0);
  protocol_formatted(p, "('+',16X,4I6,L2)", {*from - 1, *to - 1, typ, typed_subtype, subtype_given});
  common_tail(p);
  return 0;
}

}  // namespace tarvo

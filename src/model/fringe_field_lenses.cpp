// QULIN and the command QURF.
#include "model/fringe_field_lenses.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "interp/output_path.h"
#include "model/command_support.h"
#include "interp/protocol_file.h"
#include "model/element_commands.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// An existing fringe-field lens: type 21 with subtype exactly 9, the codes write_section gives
// every lens.
bool lens_for_refresh(const ElementTable& t, int i) { return t.type_or_none(i) == 21 && t.subtype(i) == 9; }

// A quadrupole whose parameter 4 exceeds its parameter 6 and that has no type-21 neighbour, so a
// quadrupole already bordered by lenses never gets a second group.
bool qualifying(const ElementTable& t, int i) {
  return t.type(i) == 3 && t.param(i, 4) > t.param(i, 6) && t.type_or_none(i - 1) != 21 &&
         t.type_or_none(i + 1) != 21;
}

// Writes one element of a group: codes (type, subtype, 0, 0), parameters 5, 4, 6, 7; texts blank.
void write_section(ElementTable& t, int at, int type, double p5, double p4, double p6, double p7) {
  t.clear_element(at);
  t.type(at) = type;
  t.subtype(at) = (type == 21) ? 9 : 1;
  t.param(at, 5) = p5;
  t.param(at, 4) = p4;
  t.param(at, 6) = p6;
  t.param(at, 7) = p7;
}

// The group at a drift end from `first` on: exit order inner lens, quadrupole section, drift section,
// outer lens; entrance order mirrored.
void write_group(ElementTable& t, int first, bool exit, double q5, double q6, double q7, double d6, double d7) {
  // The inner lens always touches the main quadrupole: with first = 10, an exit group is lens 10,
  // quadrupole section 11, drift section 12, outer lens 13 with negated strength; an entrance
  // group runs the same way from 13 down to 10.
  const int step = exit ? 1 : -1;
  const int start = exit ? first : first + 3;
  write_section(t, start, 21, q5, q6, 0.0, 0.0);
  write_section(t, start + step, 3, q5, q6 / 2.0, q6, q7);
  write_section(t, start + 2 * step, 2, 0.0, q6 / 2.0, d6, d7);
  write_section(t, start + 3 * step, 21, -q5, q6, 0.0, 0.0);
}

// A forward pass marks groups, counting four new elements each in c, and refreshes lenses already
// present; after the tail moves up by c, a backward pass puts each element in its final place,
// always copying to a higher, vacated index.
int insert_lenses(Program& p, int a, int b) {
  ElementTable& t = p.ELEMENT_TABLE;
  int& end_element = p.CALC_CONTROL.END_ELEMENT;
  // Which quadrupoles get which groups is decided once, on the lengths as a drift is shared: a
  // drift between two quadrupoles gives the second one a group only when enough length is left.
  std::vector<char> entrance(static_cast<std::size_t>(b - a + 1), 0);
  std::vector<char> exit(static_cast<std::size_t>(b - a + 1), 0);
  // Example: a drift of length 1.0 between quadrupoles with parameter 6 of 0.8 gives both a group
  // (1.0, then 0.6, then 0.2 left); with 1.4 the first leaves 0.3 and the second gets none.
  std::vector<double> left(static_cast<std::size_t>(t.count + 2), 0.0);
  for (int j = std::max(a - 1, 1); j <= std::min(b + 1, t.count); ++j) left[static_cast<std::size_t>(j)] = t.param(j, 4);
  auto drift_end = [&](int j, double half) { return t.type_or_none(j) == 2 && left[static_cast<std::size_t>(j)] > half; };
  int c = 0;
  int c_end = 0;
  for (int i = a; i <= b; ++i) {
    if (qualifying(t, i)) {
      const double half = t.param(i, 6) / 2.0;
      if (drift_end(i - 1, half)) {
        entrance[static_cast<std::size_t>(i - a)] = 1;
        left[static_cast<std::size_t>(i - 1)] -= half;
        c += 4;
      }
      if (drift_end(i + 1, half)) {
        exit[static_cast<std::size_t>(i - a)] = 1;
        left[static_cast<std::size_t>(i + 1)] -= half;
        c += 4;
      }
    } else if (t.type_or_none(i - 1) == 3 && lens_for_refresh(t, i)) {
      // The lenses of an existing group take the strength of the quadrupole part before them.
      t.param(i, 5) = t.param(i - 1, 5);
      // The partner outer lens lies three places before the inner lens in an entrance group and
      // three after it in an exit group.
      if (lens_for_refresh(t, i - 3))
        t.param(i - 3, 5) = -t.param(i, 5);
      else if (lens_for_refresh(t, i + 3))
        t.param(i + 3, 5) = -t.param(i, 5);
    }
    if (i <= end_element) c_end = c;
  }
  if (c == 0) return 0;
  // Checked before any element moves, so a full table returns 1 with no group inserted.
  if (t.count + c > MAX_ELEMENTS) return 1;
  for (int k = t.count; k >= b + 1; --k) t.copy_element(k, k + c);
  t.count += c;
  end_element += c_end;
  // c counts the new elements still to be placed at or before element i, so element i and its exit
  // group end at place i + c.
  for (int i = b; i >= a; --i) {
    const bool has_entrance = entrance[static_cast<std::size_t>(i - a)] != 0;
    const bool has_exit = exit[static_cast<std::size_t>(i - a)] != 0;
    if (!has_entrance && !has_exit) {
      t.copy_element(i, i + c);
      continue;
    }
    const double q5 = t.param(i, 5);
    const double q6 = t.param(i, 6);
    const double q7 = t.param(i, 7);
    if (has_exit) {
      const int drift = i + c + 1;
      write_group(t, i + c - 3, true, q5, q6, q7, t.param(drift, 6), t.param(drift, 7));
      t.param(drift, 4) -= q6 / 2.0;
      // Shortened before the copy below so the moved quadrupole carries it; quadrupole and drift
      // each give q6/2 to their new sections.
      t.param(i, 4) -= q6 / 2.0;
      c -= 4;
    }
    t.copy_element(i, i + c);
    if (has_entrance) {
      t.param(i + c, 4) -= q6 / 2.0;
      t.param(i - 1, 4) -= q6 / 2.0;
      const double d6 = t.param(i - 1, 6);
      const double d7 = t.param(i - 1, 7);
      c -= 4;
      write_group(t, i + c, false, q5, q6, q7, d6, d7);
    }
  }
  return 0;
}

// One forward pass compacts the stretch, c counting removed elements: quadrupole, lens, quadrupole
// section, drift section, lens, drift becomes the quadrupole with the section's length added and
// one drift holding both drift lengths.
void remove_lenses(Program& p, int a, int b) {
  ElementTable& t = p.ELEMENT_TABLE;
  int c = 0;
  int c_end = 0;
  bool merge = false;
  for (int i = a; i <= b; ++i) {
    // Any type-21 element whose nonnegative subtype ends in 9 counts as a lens here.
    const bool lens = t.type(i) == 21 && t.subtype(i) >= 0 && t.subtype(i) % 10 == 9;
    if (lens) {
      c += 1;
      // The element after the lens is folded into the one before it only when both have the same
      // type.
      merge = i - 1 >= 1 && t.type_or_none(i - 1) == t.type_or_none(i + 1);
    } else if (merge) {
      c += 1;
      const int kept = i - c;
      t.param(kept, 4) += t.param(i, 4);
      if (!t.label(i).is_blank()) t.ELEMENT_TEXT[kept] = t.ELEMENT_TEXT[i];
      if (!t.ELEMENT_NOMEN[i].is_blank()) t.ELEMENT_NOMEN[kept] = t.ELEMENT_NOMEN[i];
      merge = false;
    } else if (c >= 1) {
      t.copy_element(i, i - c);
    }
    if (i <= p.CALC_CONTROL.END_ELEMENT) c_end = c;
  }
  if (c == 0) return;
  for (int k = b + 1; k <= t.count; ++k) t.copy_element(k, k - c);
  t.count -= c;
  p.CALC_CONTROL.END_ELEMENT -= c_end;
}

}  // namespace

int QULIN(Program& p, int from, int to, int mode) {
  const int a = std::max(from, 1);
  const int b = std::min(to, p.ELEMENT_TABLE.count);
  // An empty stretch after clamping returns 0 before the undo journal is touched.
  if (a > b) return 0;
  UNDO_REDO(p);
  if (mode == 1) return insert_lenses(p, a, b);
  if (mode == 0) remove_lenses(p, a, b);
  return 0;
}

int qurf_command(Program& p, double from, double to, double mode) {
  // Without a second element the stretch is one element; without a mode the lenses are removed.
  if (to == NO_VALUE) to = from;
  if (mode == NO_VALUE) mode = 0.0;
  const auto f = table_index(p, from);
  const auto t = f ? table_index(p, to) : std::nullopt;
  if (!t) return -1;
  const auto m = whole_number(p, mode);
  if (!m) return -1;
  const int status = QULIN(p, *f, *t, *m);
  protocol_formatted(p, "('+',16X,4I6)", {*f - 1, *t - 1, *m, status});
  if (status > 0) {
    show_message(p, 157, {}, 0);
    return 157;
  }
  common_tail(p);
  return 0;
}

}  // namespace tarvo

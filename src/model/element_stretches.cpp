// Copying, moving, deleting, overwriting and reversing stretches of elements, and the cyclic shift
// of a ring. The routines only move records; the preparation pass that every command runs
// afterwards pairs the blocks again and derives everything else.
#include "model/element_stretches.h"

#include <algorithm>
#include <cmath>

#include "model/element_queries.h"
#include "model/element_types.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Closes the gap of n elements behind `to` (elements to+1..NEL move down by n).
void close_gap(ElementTable& t, int to, int n) {
  for (int k = to + 1; k <= t.count; ++k) t.copy_element(k, k - n);
  t.count -= n;
}

// Shared first steps of COPELE and COPELE_MOVE: checks, then the copy of from..to behind after.
// Returns the result; on success from and to name the source stretch as it now stands.
int copy_behind(Program& p, int& from, int& to, int& after) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (from == 1) return 0;
  from = std::max(from, 2);
  to = std::min(to, t.count);
  if (from > to) return 0;
  const int n = to - from + 1;
  if (t.count + n > MAX_ELEMENTS) return 2;
  after = std::clamp(after, 1, std::max(t.count, 1));
  if (from <= after && after < to) return 1;
  UNDO_REDO(p);
  for (int k = t.count + n; k >= after + n + 1; --k) t.copy_element(k - n, k);
  if (after < from) {
    from += n;
    to += n;
  }
  for (int j = from; j <= to; ++j) t.copy_element(j, after + 1 + (j - from));
  t.count += n;
  return -1;  // copied
}

bool splittable(int type) { return type >= 2 && type <= 6; }

// Whether from..to holds a bracket of a block or tool box whose partner lies outside it.
bool cuts_block(const ElementTable& t, int from, int to) {
  for (int i = from; i <= to; ++i) {
    const int type = t.type(i);
    if (type != 13 && type != 31) continue;
    const int partner = t.link(i);
    if (partner < 1 || partner > t.count || partner == i) continue;
    if (partner < from || partner > to) return true;
  }
  return false;
}

// The first and the last element are the two sections of one element that an earlier shift cut:
// same type, label, codes, device name and parameters other than the length.
bool sections_of_one_element(const ElementTable& t, int a, int b) {
  if (a == b || t.type(a) != t.type(b) || !splittable(t.type(a))) return false;
  if (t.subtype(a) != t.subtype(b) || t.coupling(a) != t.coupling(b)) return false;
  if (!(t.label(a) == t.label(b)) || !(t.ELEMENT_NOMEN[a] == t.ELEMENT_NOMEN[b])) return false;
  for (int parameter : {5, 6, 7, 8})
    if (t.param(a, parameter) != t.param(b, parameter)) return false;
  return true;
}

}  // namespace

int COPELE(Program& p, int from, int to, int after) {
  const int result = copy_behind(p, from, to, after);
  if (result >= 0) return result;
  p.CALC_CONTROL.END_ELEMENT = after + (to - from + 1);
  return 0;
}

int COPELE_MOVE(Program& p, int from, int to, int after) {
  const int original_to = std::min(to, p.ELEMENT_TABLE.count);
  const int result = copy_behind(p, from, to, after);
  if (result >= 0) return result;
  const int n = to - from + 1;
  int end = after + n;
  if (after >= original_to) end -= n;
  close_gap(p.ELEMENT_TABLE, to, n);
  p.CALC_CONTROL.END_ELEMENT = end;
  return 0;
}

void COPELE_DELETE(Program& p, int from, int to, int ref, int keep, int flag) {
  ElementTable& t = p.ELEMENT_TABLE;
  ModelState& note = p.MODEL_STATE;
  note.last_deletion_ref = ref;
  if (ref == 0)
    note.last_deletion_keep = 0;
  else if ((flag & 1) != 0)
    note.last_deletion_keep = keep;
  if (from == 1) return;
  from = std::max(from, 2);
  to = std::min(to, t.count);
  if (from > to) return;
  UNDO_REDO(p);
  const int n = to - from + 1;
  close_gap(t, to, n);
  int& e = p.CALC_CONTROL.END_ELEMENT;
  e -= std::min(n, std::max(0, e - from + 1));
}

int COPELE_OVERWRITE(Program& p, int from, int to, int target) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (from == 1) return 0;
  from = std::max(from, 2);
  to = std::min(to, t.count);
  target = std::clamp(target, 1, std::max(t.count, 1));
  to = std::min(to, from - target + MAX_ELEMENTS);
  if (from > to) return 0;
  if (from < target && target <= to) return 1;
  UNDO_REDO(p);
  for (int j = from; j <= to; ++j) t.copy_element(j, target + (j - from));
  p.CALC_CONTROL.END_ELEMENT = target + (to - from);
  t.count = std::max(t.count, p.CALC_CONTROL.END_ELEMENT);
  return 0;
}

void TAUSCHEL(Program& p, int a, int b) {
  if (a != b) p.ELEMENT_TABLE.swap_elements(a, b);
}

int SPIGEL(Program& p, int from, int to) {
  ElementTable& t = p.ELEMENT_TABLE;
  from = std::max(from, 2);
  to = std::min(to, t.count);
  if (from >= to) return 1;
  // A bracket whose partner lies outside the stretch would be swapped with an element outside it.
  if (cuts_block(t, from, to)) return 2;
  UNDO_REDO(p);
  for (int i = from; i < to;) {
    const int type = t.type(i);
    const int partner = t.link(i);
    const bool opening = (type == 13 || type == 31) && t.subtype(i) != 0 && partner > i && partner <= to;
    if (!opening) {
      ++i;
      continue;
    }
    if (type == 31 || t.subtype(i) > 0) {
      // Brackets are exchanged here and again by the main pass, so the block still opens first.
      TAUSCHEL(p, i, partner);
      ++i;
    } else {
      // A mirrored block is reversed here and again by the main pass: it keeps its inner order.
      for (int k = 1; k <= (partner - i + 1) / 2; ++k) TAUSCHEL(p, i + k - 1, partner - k + 1);
      i = partner + 1;
    }
  }
  for (int k = 1; k <= (to - from + 1) / 2; ++k) TAUSCHEL(p, from + k - 1, to - k + 1);
  return 0;
}

void turn_for_reversed_travel(Program& p, int from, int to) {
  ElementTable& t = p.ELEMENT_TABLE;
  from = std::max(from, 2);
  to = std::min(to, t.count);
  // A sign change that leaves a zero as it is (no −0 in listings and files).
  const auto negate = [](double& v) {
    if (v != 0.0) v = -v;
  };
  for (int i = from; i <= to; ++i) {
    switch (element_type_of_code(t.type(i))) {
      case 9:
      case 10: {
        // R = ((a, b), (c, d)) with a = parameter 4, c = 5, b = 6, d = 7. R⁻¹ = ((d, −b), (−c, a))/det,
        // and T turns the signs of b and c back: T·R⁻¹·T = ((d, b), (c, a))/det. A singular matrix
        // has no inverse; it keeps det 0 and only swaps its diagonal.
        const double a = t.param(i, 4), c = t.param(i, 5), b = t.param(i, 6), d = t.param(i, 7);
        const double det = a * d - b * c;
        const double f = det != 0.0 && std::isfinite(det) ? 1.0 / det : 1.0;
        t.param(i, 4) = d * f;
        t.param(i, 5) = c * f;
        t.param(i, 6) = b * f;
        t.param(i, 7) = a * f;
        break;
      }
      case 11:  // rotation about the beam axis by θ: backwards the frame turns by −θ
      case 23:  // solenoid K = B/(2Bρ): R = rotation(K·l)·focusing(K²), T·R⁻¹·T the one of −K
        negate(t.param(i, 5));
        break;
      default: break;
    }
  }
}

int ZYKL(Program& p, int i, double s) {
  ElementTable& t = p.ELEMENT_TABLE;
  int first = 2;
  if (t.count >= 2 && t.type(2) == 31 && t.link(2) > 2 && t.link(2) < t.count) first = t.link(2) + 1;
  const int start = std::max(first, i);
  if (s == 0.0) {
    // The head that goes behind the last element must not take one bracket of a block without
    // the other: the line would change silently.
    if (start > first && cuts_block(t, first, start - 1)) return ZYKL_CUTS_BLOCK;
    if (start > first && COPELE_MOVE(p, first, start - 1, MAX_ELEMENTS) == 2) return 148;
    mark_for_recalculation(p.CALC_CONTROL);
    return 0;
  }
  double position = s;
  for (int k = first; k <= start - 1; ++k) position += ELNG(p, k);
  int c = 0;
  double l = 0.0;
  double d = 0.0;
  ELNUM(p, position, c, l, d);
  if (c == 0) return 0;  // the point lies beyond the end of the line
  const double q = l > 0.0 ? d / l : 0.0;
  // Room for the move of the head and for the section that a cut appends.
  if (t.count + std::max(c - first, 0) + 1 > MAX_ELEMENTS) return 148;
  // The new start must not lie inside a block or tool box (ELNUM walks blocks expanded).
  if (c > first && cuts_block(t, first, c - 1)) return ZYKL_CUTS_BLOCK;

  if (c != t.count && sections_of_one_element(t, first, t.count)) {
    if (c == first) {
      const double x = q * t.param(first, 4);
      t.param(first, 4) -= x;
      t.param(t.count, 4) += x;
      mark_for_recalculation(p.CALC_CONTROL);
      return 0;
    }
    t.param(first, 4) += t.param(t.count, 4);
    t.count -= 1;
  }
  if (c > first) COPELE_MOVE(p, first, c - 1, MAX_ELEMENTS);
  if (q != 0.0 && splittable(t.type(first))) {
    if (q > 0.99999) {
      COPELE_MOVE(p, first, first, MAX_ELEMENTS);
    } else {
      COPELE(p, first, first, MAX_ELEMENTS);
      t.param(first, 4) = (1.0 - q) * t.param(first, 4);
      t.param(t.count, 4) = q * t.param(t.count, 4);
    }
  }
  mark_for_recalculation(p.CALC_CONTROL);
  return 0;
}

}  // namespace tarvo

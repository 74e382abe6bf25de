// POSI, WOHIN and their command routines.
#include "store/positioning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "model/command_support.h"
#include "model/element_commands.h"
#include "model/element_definition.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "model/floor_plan.h"
#include "store/system_record.h"
#include "program/program.h"

namespace tarvo {

// Element 1 cannot be shifted: item 1 of the command is read back only to name its label in the
// message, and −1 tells the caller the message is already shown.
int POSI(Program& p, int from, int to, double dz, int mode) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (from == 1) {
    double value = 0.0;
    FixedText<16> text;
    char type = ' ';
    GETANW_ARG(p, 1, ' ', value, text, type);
    // The label typed as item 1; a number typed there, or a replayed entry (which keeps numbers
    // only), names no label.
    const bool label = type == 'S' && !p.RUN_FLAGS.procedure_running;
    const std::string name = label ? std::string(text.view().substr(0, 8)) : std::string(8, ' ');
    show_message(p, 301, {std::string_view(name)}, 0);
    return -1;
  }
  if (!usable_value(p, dz)) return -1;  // a distance that is not given is never applied
  // The search starts one element outside the stretch, never before element 2 nor past the table
  // end; e.g. from = 5, to = 7 in a table of 20 gives a = 4 and b = 8. An empty range (a > b)
  // gives 278.
  int a = std::max(from - 1, 2);
  int b = std::min(to + 1, t.count);
  if (a > b) return 278;
  while (a > 1 && t.type(a) != 2) --a;
  while (b < t.count && t.type(b) != 2) ++b;
  // Both ends have walked outward to the nearest type 2 element; if either reaches the table
  // bounds without one, 296 refuses the shift.
  if (t.type(a) != 2 || t.type(b) != 2) return 296;
  double d = dz;
  // Mode 1 clamps the shift to the drift lengths (parameter 4): moving by −30 with a front drift
  // of 20 gives d = −20. Any other mode applies dz in full.
  if (mode == 1) d = dz < 0.0 ? std::max(dz, -t.param(a, 4)) : std::min(dz, t.param(b, 4));
  UNDO_MERK(p, UNDO_PARAMETER, 2, a);
  UNDO_MERK(p, UNDO_PARAMETER, 2, b);
  // The front drift grows by d and the one behind shrinks by d, so the stretch moves while the
  // total length stays the same; both drifts are recorded for undo first and closed as one step.
  t.param(a, 4) += d;
  t.param(b, 4) -= d;
  UNDO_CLOSE(p);
  // 297 whenever the clamp changed the shift.
  return d == dz ? 0 : 297;
}

int posi_command(Program& p, double from, double to, double dz, double mode, bool to_given, bool mode_given) {
  // A missing end index makes the stretch the single element from.
  if (!to_given) to = from;
  const auto f = table_index(p, from);
  const auto t = f ? table_index(p, to) : std::nullopt;
  if (!t) return -1;
  int limit = 0;
  if (mode_given) {
    const auto m = whole_number(p, mode);
    if (!m) return -1;
    limit = *m;
  }
  const int result = POSI(p, *f, *t, dz, limit);
  // Positive results are printed here; common_tail runs after any shift, but not after −1.
  if (result > 0) ERRMESS(p, result);
  if (result >= 0) common_tail(p);
  return result;
}

Impose decode_impose(int f) {
  Impose imposed;
  // f = 5 imposes X and direction by bits; f = −101 gives digits 101, imposing X (hundreds) and
  // direction (units). In the digit form only a digit of exactly 1 counts, so −201 imposes no X,
  // and f = 0 imposes nothing.
  if (f > 0) {
    imposed.x = (f & 1) != 0;
    imposed.y = (f & 2) != 0;
    imposed.direction = (f & 4) != 0;
  } else {
    const long long digits = -static_cast<long long>(f);
    imposed.x = (digits / 100) % 10 == 1;
    imposed.y = (digits / 10) % 10 == 1;
    imposed.direction = digits % 10 == 1;
  }
  return imposed;
}

void place_start_marker(Program& p, int s, double xc, double yc, double theta_c, double x, double y, double theta,
                        Impose impose) {
  ElementTable& t = p.ELEMENT_TABLE;
  // A quantity not imposed takes the element's present value, so it neither moves nor turns the
  // element.
  if (!impose.x) x = xc;
  if (!impose.y) y = yc;
  if (!impose.direction) theta = theta_c;
  const double delta = theta - theta_c;
  // (dx, dy) is the element's offset from the marker (parameters 4 and 5); the new marker is the
  // target less that offset turned by delta. With delta = 0, xc = 10, marker at 4 and x = 15,
  // parameter 4 becomes 15 − 6 = 9.
  const double dx = xc - t.param(s, 4);
  const double dy = yc - t.param(s, 5);
  UNDO_MERK(p, UNDO_PARAMETER, 3, s);
  UNDO_MERK(p, UNDO_PARAMETER, 2, s);
  UNDO_MERK(p, UNDO_PARAMETER, 1, s);
  // Parameter 6 turns by delta, converted back from radians with the same degree_factor WOHIN
  // applied to dir.
  t.param(s, 6) += delta / p.BEAM_STATE.degree_factor;
  t.param(s, 4) = x - (dx * std::cos(delta) + dy * std::sin(delta));
  t.param(s, 5) = y + (dx * std::sin(delta) - dy * std::cos(delta));
  UNDO_CLOSE(p);
}

int WOHIN(Program& p, int n, double x, double y, double dir, int f) {
  ElementTable& t = p.ELEMENT_TABLE;
  const double theta = dir * p.BEAM_STATE.degree_factor;
  const Impose impose = decode_impose(f);
  int marker = 0;
  NEXTEL_START(p, 1, n, 1, 1);
  // Walks elements 1..n and keeps the last start marker whose coupling is not −1.
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p))
    if (t.type(e) == 16 && t.subtype(e) == 4 && t.coupling(e) != -1) marker = e;
  int created = 0;
  if (marker == 0) {
    // With END_ELEMENT set to 1 the new marker goes in as element 2; the saved end element then
    // moves up by one because the insertion shifted it.
    const int end = p.CALC_CONTROL.END_ELEMENT;
    p.CALC_CONTROL.END_ELEMENT = 1;
    int mode = 1;
    INPELE(p, mode, " -locus-", {0.0, 16.0, 4.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    mode = 0;
    INPELE(p, mode, "", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, NO_VALUE});
    p.CALC_CONTROL.END_ELEMENT = end + 1;
    marker = 2;
    created = 1;
  }
  // Kept within the table and never before the marker.
  const int target = std::min(t.count, std::max(marker, n));
  const int end_type = t.type_or_none(p.CALC_CONTROL.END_ELEMENT);
  // LOCUS is asked for point 2 when the end element has type 5 or 6, point 1 otherwise; r[0], r[1]
  // and r[3] are the element's present X, Y and direction.
  const int point = (end_type == 5 || end_type == 6) ? 2 : 1;
  std::array<double, 6> r{};
  if (LOCUS(p, target, point, r) != 0) return -1;
  place_start_marker(p, marker, r[0], r[1], r[3], x, y, theta, impose);
  return created;
}

int locus_command(Program& p, double element, double x, double y, double direction, int given_bits) {
  const auto n = table_index(p, element);
  if (!n) return -1;
  // Bits 0, 1 and 2 of given_bits mark X, Y and direction as given; only given values are checked,
  // and the same bits reach WOHIN as a positive f.
  for (int bit = 0; bit < 3; ++bit) {
    const double value = bit == 0 ? x : bit == 1 ? y : direction;
    if ((given_bits & (1 << bit)) != 0 && !usable_value(p, value)) return -1;
  }
  const int result = WOHIN(p, *n, x, y, direction, given_bits & 7);
  // The start marker moved: the pass runs; the optics need no recalculation.
  VARUS(p);
  return result < 0 ? -1 : 0;
}

int locus_library_command(Program& p, double element, std::string_view system, double stored_element,
                          std::string_view stored_label, double fourth, bool fourth_given) {
  const auto n = table_index(p, element);
  if (!n) return -1;
  // A label names the stored element itself; GETELE looks it up with element number 0.
  const auto stored = stored_label.empty() ? table_index(p, stored_element) : std::optional<int>(0);
  if (!stored) return -1;
  // Without a fourth value f stays 0, which imposes nothing, so the marker keeps its place and
  // direction.
  int f = 0;
  if (fourth_given) {
    const auto digits = whole_number(p, fourth);
    if (!digits) return -1;
    // Negated so that decode_impose reads the decimal digits of the fourth value.
    f = -*digits;
  }
  FixedText<16> label(stored_label);
  std::array<double, 7> values{};  // coupling code, type, subtype, parameters 4..7
  int result = 0;
  // Only a start marker (type 16, subtype 4) places the line; anything else changes nothing.
  if (GETELE(p, system, *stored, label, values) <= 0 && values[1] == 16.0 && values[2] == 4.0)
    result = WOHIN(p, *n, values[3], values[4], values[5], f);
  // Runs whether or not a marker was moved.
  VARUS(p);
  return result < 0 ? -1 : 0;
}

}  // namespace tarvo

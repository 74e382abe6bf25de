// Element value transfer of the dispatcher (editions 1 and 3): the write step after a read, the
// send step, and the macro-log lines that replay a state read from the machine.
#include "online/value_transfer.h"

#include <cmath>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "online/device_access.h"
#include "online/online_texts.h"
#include "model/undo_journal.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// C and U are reciprocal scales given as the rigidity argument of ELTES and ELTESS. U is used
// wherever a value per unit of rigidity is read or written (property 1, kind 1). send_values
// multiplies such a value by the element's momentum and C to get the second value.
constexpr double C = RIGIDITY_FACTOR;
constexpr double U = 1.0 / RIGIDITY_FACTOR;
// The value buffer holds floats, so the NO_VALUE marker is compared in single precision. A buffer
// entry that holds NO_VALUE converted to float then matches even if the double constant does not
// survive the rounding.
constexpr float NO_VALUE_SP = static_cast<float>(NO_VALUE);

// The momentum of the element's second record. Kind-2 writes pass it as the rigidity argument, and
// the MARK753 sign rule reads its sign.
double momentum(const Program& p, int element) { return p.ELEMENT_RECORD2[element].momentum; }

// In edition 3 the first value of types 3, 21 and 23 changes sign both in write_step and in
// send_values. A read followed by a send therefore comes back with the sign it had.
bool third_edition_sign(const Program& p, int type) {
  return p.SETTINGS_VARIABLES.xversion == 3 && (type == 3 || type == 21 || type == 23);
}

std::string label_text(const Program& p, int element) { return std::string(p.ELEMENT_TABLE.label(element).view()); }

// One KELE line of the macro log: 'LABEL',code, value (or the element number for a blank label).
void log_value(Program& p, int element, int code, double value) {
  if (!macro_log_on(p)) return;
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string number = fio::format_record("(E16.8)", {value});
  std::string line;
  if (!t.label(element).is_blank())
    line = "'" + t.label(element).str() + "'," + std::to_string(code) + "," + number;
  else
    line = fio::format_record("(I6)", {element - 1}) + "," + std::to_string(code) + "," + number;
  macro_log_line(p, line);
}

// The write step refuses a value that would divide by zero: a length, radius or sum of 0.
void refuse_division(Program& p, int element) {
  // Only shows the message. Each caller returns straight after it, so no part is written and no
  // log line follows.
  show_message(p, TEXT_SEND_DIVISION, {p.ELEMENT_TABLE.label(element).view()}, 0);
}

// Kind 1 spreads the magnet's value over its parts: each part gets v1 / length_sum * 1000 per
// rigidity. For example v1 = 0.5 and length_sum = 0.25 give 2000 on every part. Kind 2 writes v2 /
// param 4 * 1000 to the element alone, at its own momentum.
void write_quadrupole(Program& p, int el, int kind, float v1, float v2) {
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (kind == 1) {
    if (d.length_sum == 0.0) return refuse_division(p, el);
    for (int j : magnet_parts(p, el)) ELTESS(p, j, U, v1 / d.length_sum * 1000.0);
  } else {
    if (t.param(el, 4) == 0.0) return refuse_division(p, el);
    double v = v2;
    // send_values sends the absolute value when MARK753_SEEN is set. Here the sign is restored
    // from param 5 times momentum: a negative product makes v negative.
    if (p.RUN_FLAGS.MARK753_SEEN && t.param(el, 5) * momentum(p, el) < 0.0) v = -std::abs(v);
    ELTESS(p, el, momentum(p, el), v / t.param(el, 4) * 1000.0);
  }
  // P5 is read again after the write, and the log carries its signed square |P5|·P5. For example
  // P5 = -2 and param 4 = 0.5 log -2000.
  const double P5 = t.param(el, 5);
  log_value(p, el, 19, std::abs(P5) * P5 * t.param(el, 4) * 1000.0);
}

// Nothing is written when param 4 is 0, and no message is shown then. length_sum and every part's
// param 5 are checked before the first ELTESS, so a refusal leaves all parts unchanged.
void write_dipole(Program& p, int el, int kind, float v1, float v2) {
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (t.param(el, 4) == 0.0) return;
  const std::vector<int> parts = magnet_parts(p, el);
  if (d.length_sum == 0.0) return refuse_division(p, el);
  if (kind == 1) {
    for (int j : parts)
      if (t.param(j, 5) == 0.0) return refuse_division(p, el);
    for (int j : parts)
      ELTESS(p, j, U, 1000.0 / t.param(j, 5) + 1000.0 * v1 / (d.length_sum * DEGREE * t.param(j, 5)));
  } else {
    double v = v2;
    // A zero reading is replaced by 0.01, signed like param 5 times momentum.
    if (v == 0.0) v = t.param(el, 5) * momentum(p, el) >= 0.0 ? 0.01 : -0.01;
    if (p.RUN_FLAGS.MARK753_SEEN && t.param(el, 5) * momentum(p, el) < 0.0) v = -std::abs(v);
    // Each part gets the share of v that matches its own length ELNG(j) within length_sum.
    for (int j : parts) ELTESS(p, j, momentum(p, j), ELNG(p, j) * v / d.length_sum * 1000.0);
  }
  // The log line needs the previous element's param 5 as its divisor. Element 1, or a previous
  // param 5 of 0, writes no log line.
  const double before = el > 1 ? t.param(el - 1, 5) : 0.0;
  if (before != 0.0) log_value(p, el, 19, t.param(el, 5) / before * DEGREE * t.param(el, 4));
}

// Kind 1 divides v1 evenly among d.parts. Kind 2 writes the element alone: v2 negated for type 21
// and as read for type 22. This mirrors the signs send_values uses for these types.
void write_multipole(Program& p, int el, int kind, float v1, float v2, bool skew) {
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  if (kind == 1) {
    for (int j : magnet_parts(p, el)) ELTESS(p, j, U, v1 / d.parts);
  } else {
    ELTESS(p, el, momentum(p, el), skew ? v2 : -v2);
  }
  log_value(p, el, 5, p.ELEMENT_TABLE.param(el, 5));
}

// Every parameter store goes through UNDO_MERK first, with the slot that matches the parameter
// number, and only then is the value assigned.
void set_parameter(Program& p, int element, int parameter, double value) {
  UNDO_MERK(p, UNDO_PARAMETER, ElementTable::slot_of_parameter(parameter), element);
  p.ELEMENT_TABLE.param(element, parameter) = value;
}

// Both values are divided by 10, and parameter 7 takes the opposite sign of parameter 6. Type 17
// flips both signs. For example type 18 with 20 and 30 gives 2 and -3, and type 17 gives -2 and 3.
// A NO_VALUE entry leaves its parameter as it was.
void write_slit(Program& p, int el, int type, float v1, float v2) {
  const float s = type == 17 ? -1.0f : 1.0f;
  if (v1 != NO_VALUE_SP) set_parameter(p, el, 6, s * v1 / 10.0f);
  if (v2 != NO_VALUE_SP) set_parameter(p, el, 7, -s * v2 / 10.0f);
}

// Only a labelled element is written, and only when profile_flag or single_flag is set. The
// horizontal plane takes values[1] and values[0] times param 8. The vertical plane takes values[6]
// and values[5] times param 8.
void write_profile(Program& p, int el, int type) {
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (t.label(el).is_blank()) return;
  if (!d.profile_flag && !d.single_flag) return;
  const auto& V = d.values;
  // ELPART returns the element itself when there is no partner. The partner then gets the other
  // plane, and its two values are logged as codes 16 and 17 under this element's label.
  const int partner = ELPART(p, el, -1, 2);
  auto horizontal = [&](int m) {
    set_parameter(p, m, 6, V[1]);
    set_parameter(p, m, 7, V[0] * static_cast<float>(t.param(m, 8)));
  };
  auto vertical = [&](int m) {
    set_parameter(p, m, 6, V[6]);
    set_parameter(p, m, 7, V[5] * static_cast<float>(t.param(m, 8)));
  };
  if (type == 29) {
    horizontal(el);
    if (partner != el) vertical(partner);
  } else {
    vertical(el);
    if (partner != el) horizontal(partner);
  }
  log_value(p, el, 6, t.param(el, 6));
  log_value(p, el, 7, t.param(el, 7));
  if (partner != el) {
    log_value(p, el, 16, t.param(partner, 6));
    log_value(p, el, 17, t.param(partner, 7));
  }
}

}  // namespace

bool macro_log_on(const Program& p) { return p.RUN_FLAGS.command_log_on(); }

// Writes only while the log is on, so callers need not check first.
void macro_log_line(Program& p, std::string_view text) {
  if (macro_log_on(p)) p.units.write_record(COMMAND_LOG_UNIT, text);
}

// The element itself always comes first, so the list is never empty and a kind-1 write reaches at
// least the element.
std::vector<int> magnet_parts(const Program& p, int element) {
  std::vector<int> parts{element};
  int j = element;
  // Each twin lies after the one before, so the chain ends within the element count.
  for (int k = 0; k < p.ELEMENT_TABLE.count; ++k) {
    j = LAB_TWIN(p, j);
    if (j <= 0) break;
    parts.push_back(j);
  }
  return parts;
}

void write_step(Program& p) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const int el = d.element;
  const int type = std::abs(d.type);
  // Property 1 selects the per-rigidity value v1. Any other property selects the absolute value
  // v2.
  const int kind = d.property == 1 ? 1 : 2;
  float v1 = d.values[0];
  if (third_edition_sign(p, d.type)) v1 = -v1;
  const float v2 = d.values[1];
  switch (type) {
    case 3:
    case 23: write_quadrupole(p, el, kind, v1, v2); break;
    case 5:
    case 6: write_dipole(p, el, kind, v1, v2); break;
    case 21: write_multipole(p, el, kind, v1, v2, false); break;
    case 22: write_multipole(p, el, kind, v1, v2, true); break;
    case 17:
    // Slits receive the raw buffer, so the edition-3 sign rule does not touch them.
    case 18: write_slit(p, el, type, d.values[0], d.values[1]); break;
    case 29:
    case 30: write_profile(p, el, type); break;
    default: break;  // pole-face elements (7, 8) take nothing
  }
}

// The values are computed from the element's own table entry. v2 is derived before v1 is scaled up
// to the whole magnet: by d.parts when param 4 is 0, otherwise by length_sum / param 4. For
// example, a value of 4000 per rigidity with param 4 = 0.25 gives v1 = 1, and with length_sum =
// 0.5 the sent v1 is 2.
SendValues send_values(Program& p, int el) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const DispatcherState& d = p.ONLINE_STATE.dispatcher;
  const int type = std::abs(t.type(el));
  const double P4 = t.param(el, 4);
  const double pq = momentum(p, el);
  SendValues s;
  double v1 = 0.0, v2 = 0.0;
  switch (type) {
    case 3:
    case 23:
    case 24:
      v1 = ELTES(p, el, U) * P4 / 1000.0;
      v2 = v1 * pq * C;
      if (p.RUN_FLAGS.MARK753_SEEN) v2 = std::abs(v2);
      break;
    case 5:
    case 6:
      if (t.param(el, 5) == 0.0) {
        // sends stays true, so the caller learns that this element would send but that its value
        // cannot be formed.
        s.sends = true;
        s.problem = "division";
        return s;
      }
      v1 = ELNG(p, el) * (ELTES(p, el, U) - 1000.0 / t.param(el, 5)) / 1000.0;
      v2 = ELTES(p, el, pq) * ELNG(p, el) / 1000.0;
      if (p.RUN_FLAGS.MARK753_SEEN) v2 = std::abs(v2);
      break;
    case 21:
      v1 = ELTES(p, el, U);
      v2 = -v1 * pq * C;
      break;
    case 22:
      v1 = ELTES(p, el, U);
      v2 = v1 * pq * C;
      break;
    default:
      return s;  // pole faces, slits, monitors and the rest send nothing
  }
  s.sends = true;
  if (third_edition_sign(p, t.type(el))) v1 = -v1;
  if (P4 == 0.0) {
    v1 *= d.parts;
  } else {
    if (d.length_sum == 0.0) {
      s.problem = "division";
      return s;
    }
    v1 *= d.length_sum / P4;
  }
  s.v1 = static_cast<float>(v1);
  s.v2 = static_cast<float>(v2);
  // A value is refused when it is not finite, when its magnitude reaches NO_VALUE, or when it
  // exceeds 900000. v1 and v2 are still filled in so the caller can show them.
  auto bad = [](double v) { return !std::isfinite(v) || std::abs(v) >= NO_VALUE || std::abs(v) > 900000.0; };
  if (bad(v1) || bad(v2)) s.problem = "value";
  return s;
}

void send_step(Program& p, const SendValues& v) {
  DispatcherState& d = p.ONLINE_STATE.dispatcher;
  // Property 1 is set before the call. The label and value shown below follow d.property as it
  // stands after MAG_WERT returns.
  d.property = 1;
  d.values[0] = v.v1;
  d.values[1] = v.v2;
  d.status = MAG_WERT(p, d.device_name, d.selector, 0, d.values.data(), d.property, true);
  const std::string_view label = p.ELEMENT_TABLE.label(d.element).view();
  const bool per_rigidity = d.property == 1;
  const double shown = per_rigidity ? d.values[0] : d.values[1];
  const std::string_view what = per_rigidity ? std::string_view(": B\"\"\"*l/B*rho=") : std::string_view(": B\"\"\"*l=");
  // Only statuses 7, 8 and 5 print a line. Every other status, success included, passes silently.
  switch (d.status) {
    case 7:
      show_formatted(p, "(2A,A,F12.5,A)", {std::string_view(" "), label, what, shown, std::string_view(": Zugriffsverbot")}, 0);
      break;
    case 8:
      show_formatted(p, "(2A,A,F12.5,A)", {std::string_view(" "), label, what, shown, std::string_view(": UFWRITE-Fehler")}, 0);
      break;
    case 5: show_formatted(p, "(3A)", {std::string_view(" "), label, std::string_view(" ist unbekannt.")}, 0); break;
    default: break;
  }
}

}  // namespace tarvo

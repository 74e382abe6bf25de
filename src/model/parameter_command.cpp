// KELE with its multiplication rules and the geometry-keeping rules of parameters 14 to 19:
// quadrupole length at constant total length, dipole angle at constant chord, dipole radius at
// constant angle, the partner monitor's value, pole-tip fields and field integrals per rigidity.
// Every rule computes its new values first and refuses before it changes anything.
#include "model/parameter_command.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "model/command_support.h"
#include "model/element_commands.h"
#include "model/element_queries.h"
#include "model/element_types.h"
#include "model/field_values.h"
#include "model/model_messages.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

enum class Outcome { Report, Refused };

class KeleCall {
public:
  KeleCall(Program& p, int i, int m, bool keep, bool multiply, double v, const CommandItem* third)
      : p_(p), t_(p.ELEMENT_TABLE), i_(i), m_(m), keep_(keep), multiply_(multiply), v_(v), third_(third) {}

  Outcome run() { return multiply_ ? multiply() : set(); }
  double value() const { return v_; }
  bool multiplied() const { return multiply_; }

private:
  Program& p_;
  ElementTable& t_;
  const int i_;
  const int m_;
  const bool keep_;
  bool multiply_;
  double v_;
  const CommandItem* third_;

  int type() const { return t_.type(i_); }
  double momentum() const { return p_.ELEMENT_RECORD2[i_].momentum; }
  double c() const { return p_.BEAM_STATE.degree_factor; }
  void record(int slot, int element) { UNDO_MERK(p_, UNDO_PARAMETER, slot, element); }

  CommandItem item() const {
    if (third_) return *third_;
    CommandItem it;
    GETANW_ARG(p_, 3, ' ', it.value, it.text, it.type);
    return it;
  }

  bool entrance_face(int j) const {
    const int type_j = t_.type_or_none(j);
    return (type_j == 7 || type_j == 8) && t_.type_or_none(j + 1) == type_j - 2;
  }

  Outcome refuse_not_finite() {
    show_model_message(p_, ModelText::NotFinite);
    return Outcome::Refused;
  }

  // Slot `slot` of element i multiplied by v, recorded first.
  Outcome multiply_slot(int slot) {
    const double product = t_.slot(i_, slot) * v_;
    if (!std::isfinite(product)) return refuse_not_finite();
    record(slot, i_);
    t_.slot(i_, slot) = product;
    return Outcome::Report;
  }

  void run_pass_after_stripper_change() {
    if (p_.RUN_FLAGS.stripper_changed) VARUS(p_);
  }

  Outcome multiply() {
    switch (m_) {
      case 4:
        if (!keep_) return multiply_slot(2);
        if (type() != 3 && type() != 5 && type() != 6) return Outcome::Report;
        v_ *= t_.param(i_, 4);
        multiply_ = false;
        return set();
      case 5:
        if (type() == 14) return Outcome::Report;
        if (!keep_) return multiply_slot(1);
        if (entrance_face(i_)) {
          const double R = t_.param(i_, 5);
          const double rho = t_.param(i_ + 1, 5);
          v_ = rho / ((rho / R - 1.0) * v_ + 1.0);
        } else {
          v_ *= t_.param(i_, 5);
        }
        if (!std::isfinite(v_)) return refuse_not_finite();
        multiply_ = false;
        return set();
      case 6: case 7:
        if (!keep_) return multiply_slot(m_ - 3);
        return partner_monitor();
      case 8: {
        if (type() == 37) return multiply_slot(5);
        run_pass_after_stripper_change();
        const double field = v_ * ELTES(p_, i_, momentum());
        ELTESS(p_, i_, momentum(), field);
        return Outcome::Report;
      }
      default:
        return Outcome::Report;  // parameters 9 and 10 are not multiplied
    }
  }

  Outcome set() {
    switch (m_) {
      case 0: t_.label(i_) = item().text; return Outcome::Report;
      case 10: t_.ELEMENT_NOMEN[i_] = item().text; return Outcome::Report;
      case 1: return set_code(3);
      case 2: return set_code(1);
      case 3: return set_code(2);
      case 4: return set_length();
      case 5: return set_strength();
      case 6: case 7:
        if (keep_) return partner_monitor();
        record(m_ - 3, i_);
        t_.slot(i_, m_ - 3) = v_;
        return Outcome::Report;
      case 8: return set_field();
      case 9: return set_integrated_field();
      default: return Outcome::Report;
    }
  }

  Outcome set_code(int word) {
    const auto n = trunc_to_int(v_);
    if (!n || (word == 1 && !type_code_accepted(*n))) {
      show_model_message(p_, ModelText::OutOfRange);
      return Outcome::Refused;
    }
    UNDO_MERK(p_, UNDO_CODE, word, i_);
    t_.code(i_, word) = *n;
    if (word == 2 && type() == 14) {
      // The subtype of a reference: the third argument names the element or block it calls.
      const CommandItem it = item();
      const bool number = it.type == 'R' || it.type == 'D';
      t_.param(i_, 5) = number && std::isfinite(it.value) ? it.value : 0.0;
      t_.second_text(i_) = it.text;
      if (it.type == 'S') t_.subtype(i_) = 0;
    }
    return Outcome::Report;
  }

  Outcome set_length() {
    const int type_i = type();
    if (keep_ && type_i == 3 && quadrupole_length() == Outcome::Refused) return Outcome::Refused;
    if (keep_ && (type_i == 5 || type_i == 6) && dipole_angle() == Outcome::Refused) return Outcome::Refused;
    if (type_i == 15 || type_i == 21 || type_i == 22) {
      // Parameter 4 of a buncher or multipole names its driving function generator.
      const CommandItem it = item();
      const bool number = it.type == 'R' || it.type == 'D';
      FixedText<16> name = it.text;
      if (number) {
        if (!usable_value(p_, v_)) return Outcome::Refused;
        const double index = std::trunc(v_) + 1.0;
        if (index < 1.0 || index > t_.count) {
          show_message(p_, 288, {static_cast<int>(std::fmax(std::fmin(index - 1.0, 99999.0), -9999.0)), t_.count - 1});
          return Outcome::Refused;
        }
        name = t_.label(static_cast<int>(index));
      }
      record(2, i_);
      t_.param(i_, 4) = number ? v_ : 0.0;
      t_.second_text(i_) = name;
      return Outcome::Report;
    }
    record(2, i_);
    t_.param(i_, 4) = v_;
    return Outcome::Report;
  }

  Outcome set_strength() {
    if (type() == 14) return Outcome::Report;  // a reference has no strength
    if (keep_ && (type() == 5 || type() == 6) && dipole_radius() == Outcome::Refused) return Outcome::Refused;
    double value = v_;
    if (entrance_face(i_) && std::fabs(v_) < 1.0) {
      // v is the extra deflection (rad) that the pole-face radius gives the dipole behind it.
      const double rho = t_.param(i_ + 1, 5);
      const double alpha = t_.param(i_ + 1, 4);
      value = rho / (v_ / (c() * alpha) + 1.0);
      if (!std::isfinite(value)) return refuse_not_finite();
    }
    record(1, i_);
    t_.param(i_, 5) = value;
    return Outcome::Report;
  }

  Outcome set_field() {
    if (type() == 37 || type() == 39) {
      record(5, i_);
      t_.param(i_, 8) = v_;
      return Outcome::Report;
    }
    run_pass_after_stripper_change();
    if (keep_ && pole_tip_field() == Outcome::Refused) return Outcome::Refused;
    ELTESS(p_, i_, momentum(), v_);
    return Outcome::Report;
  }

  // The field integral v of the magnet split into the elements with element i's label, shared
  // out as one field: each part's field is v divided by its length in m.
  Outcome set_integrated_field() {
    run_pass_after_stripper_change();
    const double M = keep_ ? 0.0 : momentum();
    const FixedText<16> label = t_.label(i_);
    for (int j = i_; j >= 1 && j <= t_.count;) {
      std::int32_t& code = t_.type(j);
      const bool off = code < 0;
      if (off) code = -code;
      const double L = ELNG(p_, j);
      if (off) code = -code;
      ELTESS(p_, j, M, L != 0.0 ? v_ * 1000.0 / L : v_);
      if (t_.label(j).is_blank()) break;
      const int next = LABCON(p_, label.view(), j + 1);
      if (next == 0) break;
      j = next + 1;
    }
    return Outcome::Report;
  }

  // Parameter 14 of a quadrupole: the nearest active drifts take the length change, the strength
  // keeps the product of gradient and length.
  Outcome quadrupole_length() {
    int L1 = i_ - 1;
    while (L1 >= 2 && t_.type(L1) != 2) --L1;
    int L2 = i_ + 1;
    while (L2 <= t_.count && t_.type(L2) != 2) ++L2;
    if (L1 < 2 || L2 > t_.count) return Outcome::Refused;
    const double length = t_.param(i_, 4);
    const double d = (v_ - length) / 2.0;
    const double factor = std::sqrt(length / v_);
    if (!std::isfinite(factor) || !std::isfinite(d)) return refuse_not_finite();
    record(2, L1);
    record(2, L2);
    record(1, i_);
    t_.param(L1, 4) -= d;
    t_.param(L2, 4) -= d;
    t_.param(i_, 5) *= factor;
    return Outcome::Report;
  }

  // Parameter 14 of a dipole: the bend angle changes at constant chord; the pole faces follow.
  Outcome dipole_angle() {
    const int face = type() + 2;
    const double alpha = t_.param(i_, 4);
    const double rho = t_.param(i_, 5);
    const double half = c() * alpha / 2.0;
    const double half_new = c() * v_ / 2.0;
    const double rho_new = rho * std::sin(half) / std::sin(half_new);
    const double shrink = rho * std::tan(half) - rho_new * std::tan(half_new);
    if (!std::isfinite(rho_new) || !std::isfinite(shrink)) return refuse_not_finite();
    record(1, i_);
    t_.param(i_, 5) = rho_new;
    for (int j : {i_ - 1, i_ + 1}) {
      if (t_.type_or_none(j) != face) continue;
      record(1, j);
      record(2, j);
      t_.param(j, 5) = rho_new;
      t_.param(j, 4) += (v_ - alpha) / 2.0;
    }
    for (int j : {i_ - 2, i_ + 2}) {
      if (t_.type_or_none(j) != 2) continue;
      record(2, j);
      t_.param(j, 4) += shrink;
    }
    return Outcome::Report;
  }

  // Parameter 15 of a dipole: the radius changes at constant angle; the drifts beside it take the
  // change of the tangent lengths and the entrance pole face keeps its ratio to the radius.
  Outcome dipole_radius() {
    const int face = type() + 2;
    const int L1 = t_.type_or_none(i_ - 1) == face ? i_ - 2 : i_ - 1;
    const int L2 = t_.type_or_none(i_ + 1) == face ? i_ + 2 : i_ + 1;
    if (t_.type_or_none(L1) != 2 || t_.type_or_none(L2) != 2) return Outcome::Refused;
    const double rho = t_.param(i_, 5);
    const double delta = (v_ - rho) * std::tan(c() * t_.param(i_, 4) / 2.0);
    const bool entrance = L1 == i_ - 2;
    const double face_radius = entrance ? v_ * t_.param(i_ - 1, 5) / rho : 0.0;
    if (!std::isfinite(delta) || !std::isfinite(face_radius)) return refuse_not_finite();
    record(2, L1);
    record(2, L2);
    t_.param(L1, 4) -= delta;
    t_.param(L2, 4) -= delta;
    if (entrance) {
      record(1, i_ - 1);
      t_.param(i_ - 1, 5) = face_radius;
    }
    return Outcome::Report;
  }

  // Parameters 16 and 17 of a monitor: parameter 6 (7) of the partner monitor.
  Outcome partner_monitor() {
    if (type() != 29 && type() != 30) return Outcome::Report;
    const int partner = ELPART(p_, i_, -1, 2);
    if (partner == i_) return Outcome::Report;
    const int slot = m_ - 3;
    const double value = multiply_ ? t_.slot(partner, slot) * v_ : v_;
    if (!std::isfinite(value)) return refuse_not_finite();
    record(slot, partner);
    t_.slot(partner, slot) = value;
    return Outcome::Report;
  }

  // Parameter 18: a pole-tip field at the radius √(p6·p7) turned into a gradient or multipole field.
  Outcome pole_tip_field() {
    constexpr double milli = static_cast<double>(0.001f);
    const double r = std::sqrt(t_.param(i_, 6) * t_.param(i_, 7));
    double value = v_;
    if (type() == 3) {
      value = v_ / (milli * r);
    } else if (type() == 21 || type() == 22) {
      const int n = std::abs(t_.subtype(i_)) - 1;
      if (n < 1 || n > 5) return Outcome::Refused;
      constexpr double factorial[6] = {1, 1, 2, 6, 24, 120};
      value = factorial[n] * v_ / (milli * std::pow(r, n));
    }
    if (!std::isfinite(value)) return refuse_not_finite();
    v_ = value;
    return Outcome::Report;
  }
};

// The first eight characters of the text of the current command's first argument.
std::string first_argument_name(Program& p) {
  double value = 0.0;
  FixedText<16> text;
  char type = ' ';
  GETANW_ARG(p, 1, ' ', value, text, type);
  // A number typed as item 1, or a replayed entry (which keeps numbers only), names no label.
  const bool label = type == 'S' && !p.RUN_FLAGS.procedure_running;
  return label ? std::string(text.view().substr(0, 8)) : std::string(8, ' ');
}

// The change goes to the protocol file while the protocol is on, and to the command window while
// the listing switch of PROT is on.
void report_line(Program& p, int i, int reported, double v) {
  const bool protocol = p.RUN_FLAGS.protocol_on();
  const bool listing = p.CALC_CONTROL.INPUT_LISTING_SWITCH;
  if (!protocol && !listing) return;
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string label(t.label(i).view().substr(0, 8));
  constexpr std::string_view format = "(1X,A8,I5,I5,F16.10)";
  if (protocol) p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], format, {std::string_view(label), i - 1, reported, v});
  if (listing) show_formatted(p, format, {std::string_view(label), i - 1, reported, v}, 0);
}

}  // namespace

int KELE(Program& p, int i, int k, double v, const CommandItem* third) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (i < 2 || i > t.count) {
    if (p.READER_STATE.input_unit == KEYBOARD_UNIT) {
      if (i == 1) {
        const std::string name = first_argument_name(p);
        show_message(p, 301, {std::string_view(name)}, 0);
      } else {
        show_message(p, 288, {i - 1, t.count - 1}, 0);
      }
    }
    return 1;
  }
  // Parameter numbers from 11 on count modulo 10 (20 sets the label, 25 keeps the geometry of 5);
  // numbers of four digits are no parameter numbers anyone types.
  if (k < -KELE_PARAMETER_LIMIT || k > KELE_PARAMETER_LIMIT) {
    show_model_message(p, ModelText::ParameterRange, {k, -KELE_PARAMETER_LIMIT, KELE_PARAMETER_LIMIT});
    return 1;
  }
  bool multiply = k < 0;
  int m = multiply ? -k : k;
  if (t.type(i) < 0 || (t.type(i) == 21 && t.subtype(i) == 9)) {
    show_message(p, 125, {i - 1}, 0);
    return 1;
  }
  const bool keep = m > 10;
  if (keep) m %= 10;
  if (t.type(i) == 33) p.RUN_FLAGS.stripper_changed = true;
  if (multiply && m < 4) {
    show_message(p, 289, {m}, 0);
    return 1;
  }
  const bool text_parameter = !multiply && (m == 0 || m == 10);
  const bool generator_name = !multiply && m == 4 && (t.type(i) == 15 || t.type(i) == 21 || t.type(i) == 22);
  if (!text_parameter && !generator_name && !usable_value(p, v)) return 1;
  if (m == 4) p.RUN_FLAGS.length_changed = 1;

  KeleCall call(p, i, m, keep, multiply, v, third);
  if (call.run() == Outcome::Refused) return 1;
  report_line(p, i, call.multiplied() ? -m : m, call.value());
  if (p.RUN_FLAGS.procedure_running) {
    p.CALC_CONTROL.FIT_RESULT = false;
    return 2;
  }
  return 1;
}

int kele_command(Program& p, double element, double parameter, double value) {
  const auto i = table_index(p, element);
  if (!i) return -1;
  const auto k = whole_number(p, parameter);
  if (!k) return -1;
  return KELE(p, *i, *k, value);
}

}  // namespace tarvo

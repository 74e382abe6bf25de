// Output editing of integers, reals, logicals and texts into fields. Decimal digits come from
// std::to_chars, which rounds the exact binary value to nearest with ties to even, as printf does
// for gfortran; the layout rules (leading zero, signs, exponent forms, asterisks) follow gfortran.
#include "platform/fio/edit_output.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "platform/fio/iostat.h"

namespace tarvo::fio {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string pad_left(const std::string& body, int w) {
  if (static_cast<int>(body.size()) >= w) return body;
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

// ---- decimal digits -------------------------------------------------------------------------

// The exact decimal expansion of ax > 0: ax = 0.digits × 10^exponent, without trailing zeros.
// A double has at most 767 significant decimal digits.
struct Significant {
  std::string digits;
  int exponent = 0;
};

Significant parse_scientific(const char* first, const char* last) {
  Significant out;
  const char* p = first;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.') out.digits.push_back(*p);
  }
  int exp10 = 0;
  if (p != last) std::from_chars(p + (p[1] == '+' ? 2 : 1), last, exp10);
  out.exponent = exp10 + 1;
  return out;
}

// ax > 0 rounded to n >= 1 significant digits.
Significant significant_digits(double ax, int n) {
  std::string buf(static_cast<std::size_t>(n) + 16, '\0');
  const auto result =
      std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::scientific, n - 1);
  return parse_scientific(buf.data(), result.ptr);
}

Significant exact_digits(double ax) {
  Significant s = significant_digits(ax, 770);
  const std::size_t last = s.digits.find_last_not_of('0');
  s.digits.resize(last == std::string::npos ? 1 : last + 1);
  return s;
}

// Adds one to a string of decimal digits, growing it on carry out of the first digit.
void increment(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// Digits of the integer nearest to ax·10^q (ties to even), for any q.
std::string scaled_integer_digits(double ax, int q) {
  if (q >= 0) {
    std::string buf(static_cast<std::size_t>(q) + 330, '\0');
    const auto result =
        std::to_chars(buf.data(), buf.data() + buf.size(), ax, std::chars_format::fixed, q);
    std::string digits;
    for (const char* p = buf.data(); p != result.ptr; ++p) {
      if (*p != '.') digits.push_back(*p);
    }
    return digits;
  }
  // Rounding left of the decimal point: round the exact expansion ourselves.
  if (ax == 0) return "0";
  const Significant exact = exact_digits(ax);
  const int kept = exact.exponent + q;  // digits left of the rounding position
  if (kept < 0) return "0";
  std::string head = exact.digits.substr(0, static_cast<std::size_t>(kept));
  head.resize(static_cast<std::size_t>(kept), '0');
  const std::string_view tail =
      kept < static_cast<int>(exact.digits.size()) ? std::string_view(exact.digits).substr(kept)
                                                   : std::string_view();
  bool up = false;
  if (!tail.empty() && tail[0] > '5') up = true;
  if (!tail.empty() && tail[0] == '5') {
    const bool tie = tail.find_first_not_of('0', 1) == std::string_view::npos;
    const bool odd = !head.empty() && ((head.back() - '0') % 2 == 1);
    up = !tie || odd;
  }
  if (head.empty()) head.assign(1, '0');
  if (up) increment(head);
  return head;
}

// ---- fields ---------------------------------------------------------------------------------

std::string nonfinite_field(double x, int w, bool plus) {
  if (std::isnan(x)) return w == 0 ? "NaN" : (w < 3 ? stars(w) : pad_left("NaN", w));
  const bool negative = std::signbit(x);
  if (w == 0) return negative ? "-Infinity" : (plus ? "+Infinity" : "Infinity");
  if (negative) {
    if (w < 4) return stars(w);
    return pad_left(w >= 9 ? "-Infinity" : "-Inf", w);
  }
  if (w < 3) return stars(w);
  if (plus && w >= 4) return pad_left(w >= 9 ? "+Infinity" : "+Inf", w);
  return pad_left(w >= 8 ? "Infinity" : "Inf", w);
}

// The exponent part of E, D and ES fields: "E+dd", "+ddd" beyond 99, or e digits with Ee.
std::optional<std::string> exponent_part(int value, int e, char letter) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  const char sign = value < 0 ? '-' : '+';
  if (e > 0) {
    if (static_cast<int>(digits.size()) > e) return std::nullopt;
    return std::string{letter, sign} + std::string(static_cast<std::size_t>(e) - digits.size(), '0') +
           digits;
  }
  if (digits.size() <= 2) return std::string{letter, sign} + (digits.size() < 2 ? "0" : "") + digits;
  if (digits.size() == 3) return std::string{sign} + digits;
  return std::nullopt;
}

// Ew.dEe, Dw.d and ESw.dEe editing; kind is E, D or ES. k is the scale factor (not used by ES).
std::string exponent_field(double x, EditKind kind, int w, int d, int e, int k, bool plus,
                           int& status) {
  if (!std::isfinite(x)) return nonfinite_field(x, w, plus);
  int significant = d + 1;
  if (kind != EditKind::ES) {
    if (k <= -d || k > d + 1) {
      status = ERR_FORMAT;  // the scale factor leaves no digit to show
      return {};
    }
    significant = k > 0 ? d + 1 : d + k;
  }
  const double ax = std::fabs(x);
  Significant sig;
  if (ax == 0) {
    sig.digits.assign(static_cast<std::size_t>(significant), '0');
    sig.exponent = kind == EditKind::ES ? 1 : k;  // shows as exponent 0
  } else {
    sig = significant_digits(ax, significant);
  }
  std::string whole;
  std::string fraction;
  int shown_exponent = sig.exponent - k;
  if (kind == EditKind::ES) {
    whole = sig.digits.substr(0, 1);
    fraction = sig.digits.substr(1);
    shown_exponent = sig.exponent - 1;
  } else if (k > 0) {
    whole = sig.digits.substr(0, static_cast<std::size_t>(k));
    fraction = sig.digits.substr(static_cast<std::size_t>(k));
  } else {
    fraction = std::string(static_cast<std::size_t>(-k), '0') + sig.digits;
  }
  const auto exponent = exponent_part(shown_exponent, e, kind == EditKind::D ? 'D' : 'E');
  if (!exponent) return stars(w);
  const std::string sign = std::signbit(x) ? "-" : (plus ? "+" : "");
  std::size_t length = sign.size() + whole.size() + 1 + fraction.size() + exponent->size();
  if (whole.empty() && static_cast<int>(length) < w) {
    whole.assign(1, '0');  // the optional leading zero, shown when there is room
    ++length;
  }
  if (static_cast<int>(length) > w) return stars(w);
  return pad_left(sign + whole + "." + fraction + *exponent, w);
}

// F form of G editing: F(w-n).decimals followed by n blanks; asterisks over the whole field.
std::string general_fixed(double x, int w, int decimals, int blanks, bool plus) {
  if (w - blanks < 1) return stars(w);
  const std::string f = fixed_field(x, w - blanks, decimals, 0, plus);
  if (f[0] == '*') return stars(w);
  return f + std::string(static_cast<std::size_t>(blanks), ' ');
}

// Gw.dEe editing of a real: the F form when the value rounded to d digits lies in 0.1 .. 10^d,
// otherwise kPEw.dEe.
std::string general_field(double x, int w, int d, int e, int k, bool plus, int& status) {
  if (!std::isfinite(x)) return nonfinite_field(x, w, plus);
  if (d == 0) {
    status = ERR_FORMAT;
    return {};
  }
  const int blanks = e > 0 ? e + 2 : 4;
  const double ax = std::fabs(x);
  if (ax == 0) return general_fixed(x, w, d - 1, blanks, plus);
  const int exponent = significant_digits(ax, d).exponent;
  if (exponent < 0 || exponent > d) return exponent_field(x, EditKind::E, w, d, e, k, plus, status);
  return general_fixed(x, w, d - exponent, blanks, plus);
}

std::string logical_field(bool value, int w) { return pad_left(value ? "T" : "F", w); }

std::string text_field(std::string_view text, int w) {
  if (w < 0) return std::string(text);
  if (static_cast<int>(text.size()) >= w) return std::string(text.substr(0, static_cast<std::size_t>(w)));
  return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + std::string(text);
}

std::optional<std::int64_t> integer_value(const OutItem& item) {
  if (const auto* v = std::get_if<std::int32_t>(&item)) return *v;
  if (const auto* v = std::get_if<std::int64_t>(&item)) return *v;
  return std::nullopt;
}

std::optional<double> real_value(const OutItem& item) {
  if (const auto* v = std::get_if<float>(&item)) return static_cast<double>(*v);
  if (const auto* v = std::get_if<double>(&item)) return *v;
  return std::nullopt;
}

}  // namespace

std::string integer_field(std::int64_t value, int w, int m, bool plus) {
  if (m == 0 && value == 0) return std::string(static_cast<std::size_t>(w), ' ');
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  if (m > static_cast<int>(digits.size())) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  const std::string body = (value < 0 ? "-" : (plus ? "+" : "")) + digits;
  if (w == 0) return body;
  if (static_cast<int>(body.size()) > w) return stars(w);
  return pad_left(body, w);
}

std::string fixed_field(double x, int w, int d, int k, bool plus) {
  if (!std::isfinite(x)) return nonfinite_field(x, w, plus);
  const std::string n = scaled_integer_digits(std::fabs(x), d + k);  // the value × 10^d
  const std::size_t ud = static_cast<std::size_t>(d);
  std::string whole = n.size() > ud ? n.substr(0, n.size() - ud) : std::string();
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  const std::string fraction =
      n.size() >= ud ? n.substr(n.size() - ud) : std::string(ud - n.size(), '0') + n;
  const std::string sign = std::signbit(x) ? "-" : (plus ? "+" : "");
  std::size_t length = sign.size() + whole.size() + 1 + ud;
  if (whole.empty()) {
    // "0." must show its zero; before a fraction the zero is shown only when there is room,
    // and never in the shortest field (F0.d).
    const bool room = w > 0 && static_cast<int>(length) < w;
    if (d == 0 || room) {
      whole.assign(1, '0');
      ++length;
    }
  }
  const std::string body = sign + whole + "." + fraction;
  if (w == 0) return body;
  if (static_cast<int>(length) > w) return stars(w);
  return pad_left(body, w);
}

std::string list_real_field(double x, bool single_precision) {
  const int w = single_precision ? 16 : 25;
  const int d = single_precision ? 9 : 17;
  const int e = single_precision ? 2 : 3;
  if (!std::isfinite(x)) return nonfinite_field(x, w, false);
  const double ax = std::fabs(x);
  int decimals = d - 1;
  if (ax != 0) {
    const int exponent = significant_digits(ax, d).exponent;
    if (exponent < 0 || exponent > d) {
      int status = 0;
      return exponent_field(x, EditKind::E, w, d - 1, e, 1, false, status);
    }
    decimals = d - exponent;
  }
  return general_fixed(x, w, decimals, e + 2, false);
}

int edit_output(const FormatItem& item, const OutItem& value, const EditState& state,
                std::string& field) {
  int status = 0;
  const auto integer = integer_value(value);
  const auto real = real_value(value);
  const bool* logical = std::get_if<bool>(&value);
  const std::string_view* text = std::get_if<std::string_view>(&value);
  const bool numeric = item.kind == EditKind::I || item.kind == EditKind::F || item.kind == EditKind::E ||
                       item.kind == EditKind::ES || item.kind == EditKind::D;
  if (text != nullptr && numeric) {
    field = text_field(*text, item.w == 0 ? -1 : item.w);
    return 0;
  }
  switch (item.kind) {
    case EditKind::I:
      if (!integer) return ERR_ITEM_TYPE;
      field = integer_field(*integer, item.w, item.m, state.plus);
      return 0;
    case EditKind::F:
      if (!real) return ERR_ITEM_TYPE;
      field = fixed_field(*real, item.w, item.d, state.scale, state.plus);
      return 0;
    case EditKind::E:
    case EditKind::ES:
    case EditKind::D:
      if (!real) return ERR_ITEM_TYPE;
      field = exponent_field(*real, item.kind, item.w, item.d, item.e, state.scale, state.plus, status);
      return status;
    case EditKind::G:
      if (real) {
        field = general_field(*real, item.w, item.d, item.e, state.scale, state.plus, status);
      } else if (integer) {
        field = integer_field(*integer, item.w, -1, state.plus);
      } else if (logical) {
        field = logical_field(*logical, item.w);
      } else {
        field = text_field(*text, item.w);
      }
      return status;
    case EditKind::L:
      if (!logical) return ERR_ITEM_TYPE;
      field = logical_field(*logical, item.w);
      return 0;
    case EditKind::A:
      if (!text) return ERR_ITEM_TYPE;
      field = text_field(*text, item.w);
      return 0;
    default:
      break;
  }
  return ERR_FORMAT;
}

}  // namespace tarvo::fio

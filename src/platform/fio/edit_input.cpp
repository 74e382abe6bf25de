// Conversion of input fields and list-directed values into integers, reals, logicals and texts.
// Numbers are scanned by hand and converted with std::from_chars, so junk never becomes a
// value: only the words INF, INFINITY and NAN give non-finite reals.
#include "platform/fio/edit_input.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/fio/iostat.h"
#include "platform/text/fixed_text.h"

namespace tarvo::fio {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A scanned real: digits × 10^exponent, or a non-finite value.
struct ScannedReal {
  // A Finite value whose digits are empty is a zero; convert_real gives it the scanned sign, so
  // "-0.0" reads as negative zero.
  enum class Kind { Finite, Infinity, NaN } kind = Kind::Finite;
  bool negative = false;
  std::string digits;
  // The power of ten applied to the digits taken as an integer: "12.5E1" scans to digits "125" and
  // exponent 1 - 1 = 0, so 125.
  long long exponent = 0;
};

// List-directed input uses the defaults: no implied decimals, no scale, and a field without a
// digit is an error.
struct RealSyntax {
  int implied_decimals = 0;  // d of Fw.d, applied when the field has no decimal point
  int scale = 0;             // kP, applied when the field has no exponent
  bool empty_is_zero = false;  // a field with a sign or a point but no digit reads as zero
};

// The whole rest of the text is compared, case-insensitively, so "INFX" is refused. "NAN(...)" is
// accepted with anything between its parentheses.
bool is_nonfinite_word(std::string_view rest, ScannedReal& out) {
  std::string word;
  for (char c : rest) word.push_back(upper(c));
  if (word == "INF" || word == "INFINITY") {
    out.kind = ScannedReal::Kind::Infinity;
    return true;
  }
  if (word == "NAN" || (word.size() > 4 && word.compare(0, 4, "NAN(") == 0 && word.back() == ')')) {
    out.kind = ScannedReal::Kind::NaN;
    return true;
  }
  return false;
}

// Scans [sign] digits [. digits] [exponent], where the exponent is a letter E, D or Q with an
// optional sign, or a sign alone ("1.5+3"), followed by at least one digit.
int scan_real(std::string_view s, const RealSyntax& syntax, ScannedReal& out) {
  // Resets everything, since the caller's ScannedReal may hold an earlier scan.
  out = ScannedReal{};
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.negative = s[i++] == '-';
  // Checked after the sign, so "-inf" gives negative infinity; a sign on NaN is kept but
  // convert_real ignores it.
  if (is_nonfinite_word(s.substr(i), out)) return 0;
  bool point = false;
  bool any_digit = false;
  long long fraction_digits = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      any_digit = true;
      if (point) ++fraction_digits;
      // Skipped zeros still count as fraction digits: "0.05" gives digits "5" and exponent -2.
      if (out.digits.empty() && c == '0') continue;  // leading zeros carry no value
      out.digits.push_back(c);
      continue;
    }
    // A second point ends the digit run, and the check below then rejects the text because '.' is
    // neither an exponent letter nor a sign.
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    break;
  }
  bool has_exponent = false;
  long long exponent = 0;
  // Anything after the digits must be an exponent. A bare sign counts as one, so "1.5+3" reads as
  // 1.5e3.
  if (i < s.size()) {
    const char c = upper(s[i]);
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return ERR_CONVERSION;
    }
    has_exponent = true;
    bool negative_exponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative_exponent = s[i++] == '-';
    if (i >= s.size() || !is_digit(s[i])) return ERR_CONVERSION;
    for (; i < s.size() && is_digit(s[i]); ++i) {
      // Digits stop being added once the exponent reaches 10^9, which keeps the long long small;
      // convert_real's magnitude limits then refuse the value or make it zero.
      if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (i != s.size()) return ERR_CONVERSION;
    if (negative_exponent) exponent = -exponent;
  }
  // Without any digit the text is an error, unless it is a field with no exponent: "+" or "." in a
  // field reads as zero.
  if (!any_digit && (has_exponent || !syntax.empty_is_zero)) return ERR_CONVERSION;
  out.exponent = exponent - fraction_digits;
  // Implied decimals apply only without a point: F8.2 reading "1234" gives exponent -2, so 12.34.
  if (!point) out.exponent -= syntax.implied_decimals;
  // The scale factor applies only without an exponent: under 2P, "5" reads as 0.05.
  if (!has_exponent) out.exponent -= syntax.scale;
  // A sign without digits still gives plain +0.
  if (!any_digit) out.negative = false;
  return 0;
}

template <class T>
int convert_real(const ScannedReal& r, T& value) {
  if (r.kind == ScannedReal::Kind::NaN) {
    value = std::numeric_limits<T>::quiet_NaN();
    return 0;
  }
  if (r.kind == ScannedReal::Kind::Infinity) {
    value = r.negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return 0;
  }
  const T zero = r.negative ? -T(0) : T(0);
  if (r.digits.empty()) {
    value = zero;
    return 0;
  }
  // The value lies in [10^(magnitude-1), 10^magnitude).
  const long long magnitude = r.exponent + static_cast<long long>(r.digits.size());
  // The limits of ±400 lie beyond the range of double and float. They keep absurd exponents away
  // from from_chars: too large is an error, too small is a signed zero.
  if (magnitude > 400) return ERR_CONVERSION;
  if (magnitude < -400) {
    value = zero;
    return 0;
  }
  // The digits and exponent are rebuilt as plain scientific text, e.g. "125e-2", for from_chars to
  // round once into T.
  const std::string text = r.digits + "e" + std::to_string(r.exponent);
  T v{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
  // Overflow is an error; underflow becomes zero, and the sign is applied below.
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return ERR_CONVERSION;
    v = T(0);
  } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return ERR_CONVERSION;
  }
  // Any infinite result is refused, so only the words INF and INFINITY give infinity.
  if (std::isinf(v)) return ERR_CONVERSION;
  value = r.negative ? -v : v;
  return 0;
}

// The target's own type chooses T, so a float is rounded directly from the decimal text.
int store_real(const ScannedReal& r, const InItem& target) {
  if (auto* const* p = std::get_if<double*>(&target)) return convert_real(r, **p);
  if (auto* const* p = std::get_if<float*>(&target)) return convert_real(r, **p);
  return ERR_ITEM_TYPE;
}

// [sign] digits, into an integer target with a range check.
int scan_integer(std::string_view s, const InItem& target) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return ERR_CONVERSION;
  std::uint64_t magnitude = 0;
  // The limit is 2^63, the magnitude of the most negative int64, so "-9223372036854775808" is
  // accepted while the same digits without a minus sign are refused.
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return ERR_CONVERSION;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (magnitude > limit) return ERR_CONVERSION;
  }
  if (!negative && magnitude == limit) return ERR_CONVERSION;
  const std::int64_t value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (auto* const* p = std::get_if<std::int64_t*>(&target)) {
    **p = value;
    return 0;
  }
  // The value is parsed as 64 bits, then range-checked for a 32-bit target.
  if (auto* const* p = std::get_if<std::int32_t*>(&target)) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
      return ERR_CONVERSION;
    }
    **p = static_cast<std::int32_t>(value);
    return 0;
  }
  return ERR_ITEM_TYPE;
}

// T or F after an optional point; the rest of the field is not looked at.
int scan_logical(std::string_view s, const InItem& target) {
  auto* const* p = std::get_if<bool*>(&target);
  if (!p) return ERR_ITEM_TYPE;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '.') ++i;
  if (i >= s.size()) return ERR_CONVERSION;
  const char c = upper(s[i]);
  if (c != 'T' && c != 'F') return ERR_CONVERSION;
  **p = c == 'T';
  return 0;
}

// A numeric field without its leading blanks; the other blanks are dropped (BN) or become
// zeros (BZ).
std::string numeric_text(std::string_view field, bool blank_zero) {
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  std::string text;
  for (; i < field.size(); ++i) {
    if (is_blank(field[i])) {
      if (blank_zero) text.push_back('0');
      continue;
    }
    text.push_back(field[i]);
  }
  return text;
}

int read_integer_field(std::string_view field, bool blank_zero, const InItem& target) {
  const std::string text = numeric_text(field, blank_zero);
  // An all-blank integer field reads as zero.
  if (text.empty()) return scan_integer("0", target);
  return scan_integer(text, target);
}

int read_real_field(std::string_view field, int d, const EditState& state, const InItem& target) {
  const std::string text = numeric_text(field, state.blank_zero);
  ScannedReal r;
  // A blank real field leaves r in its default state, with empty Finite digits, which stores zero.
  if (!text.empty()) {
    const int status = scan_real(text, RealSyntax{d, state.scale, true}, r);
    if (status != 0) return status;
  }
  return store_real(r, target);
}

int read_logical_field(std::string_view field, const InItem& target) {
  std::size_t i = 0;
  while (i < field.size() && is_blank(field[i])) ++i;
  return scan_logical(field.substr(i), target);
}

// A writable window of characters in the target.
struct TextTarget {
  char* data = nullptr;
  std::size_t size = 0;
};

TextTarget text_target(const InItem& target) {
  if (const auto* t = std::get_if<TextRef>(&target)) return {t->data, t->size};
  if (auto* const* s = std::get_if<std::string*>(&target)) return {(*s)->data(), (*s)->size()};
  if (const auto* s = std::get_if<SizedString>(&target)) {
    // The string is first resized to its width, padded with blanks, so the window is exactly that
    // width.
    s->text->resize(s->width, ' ');
    return {s->text->data(), s->width};
  }
  // Any other alternative gives an empty window; callers check is_text_target first.
  return {};
}

// Aw input: a field at least as wide as the variable gives its rightmost characters, a narrower
// one is padded with blanks.
int read_text_field(std::string_view field, const InItem& target) {
  if (!is_text_target(target)) return ERR_ITEM_TYPE;
  const TextTarget t = text_target(target);
  // Example: an A4 target reading the field "ABCDEF" gets "CDEF".
  if (field.size() >= t.size) {
    assign_text(t.data, t.size, field.substr(field.size() - t.size));
  } else {
    assign_text(t.data, t.size, field);
  }
  return 0;
}

bool is_integer_target(const InItem& target) {
  return std::holds_alternative<std::int32_t*>(target) || std::holds_alternative<std::int64_t*>(target);
}

bool is_real_target(const InItem& target) {
  return std::holds_alternative<float*>(target) || std::holds_alternative<double*>(target);
}

}  // namespace

bool is_text_target(const InItem& target) {
  return std::holds_alternative<TextRef>(target) || std::holds_alternative<std::string*>(target) ||
         std::holds_alternative<SizedString>(target);
}

std::size_t text_target_width(const InItem& target) {
  if (const auto* t = std::get_if<TextRef>(&target)) return t->size;
  if (auto* const* s = std::get_if<std::string*>(&target)) return (*s)->size();
  if (const auto* s = std::get_if<SizedString>(&target)) return s->width;
  return 0;
}

// G chooses its conversion by the target's type. A accepts any text target. Other descriptors are
// ERR_FORMAT.
int read_field(const FormatItem& item, std::string_view field, const EditState& state,
               const InItem& target) {
  switch (item.kind) {
    case EditKind::I:
      if (!is_integer_target(target)) return ERR_ITEM_TYPE;
      return read_integer_field(field, state.blank_zero, target);
    case EditKind::F:
    case EditKind::E:
    case EditKind::ES:
    case EditKind::D:
      if (!is_real_target(target)) return ERR_ITEM_TYPE;
      return read_real_field(field, item.d, state, target);
    case EditKind::G:
      if (is_integer_target(target)) return read_integer_field(field, state.blank_zero, target);
      if (is_real_target(target)) return read_real_field(field, item.d, state, target);
      if (std::holds_alternative<bool*>(target)) return read_logical_field(field, target);
      // A target of no other kind reaches the text path, which returns ERR_ITEM_TYPE if it is not
      // a text.
      return read_text_field(field, target);
    case EditKind::L:
      if (!std::holds_alternative<bool*>(target)) return ERR_ITEM_TYPE;
      return read_logical_field(field, target);
    case EditKind::A:
      return read_text_field(field, target);
    default:
      break;
  }
  return ERR_FORMAT;
}

// Integer tokens take no point or exponent. Real tokens use the default syntax, so a bare sign or
// point is an error and no scale applies.
int read_list_token(std::string_view token, const InItem& target) {
  if (is_integer_target(target)) return scan_integer(token, target);
  if (is_real_target(target)) {
    ScannedReal r;
    const int status = scan_real(token, RealSyntax{}, r);
    if (status != 0) return status;
    return store_real(r, target);
  }
  if (std::holds_alternative<bool*>(target)) return scan_logical(token, target);
  return read_list_text(token, target);
}

int read_list_text(std::string_view text, const InItem& target) {
  // A non-text target gives ERR_CONVERSION here, where read_text_field gives ERR_ITEM_TYPE.
  if (!is_text_target(target)) return ERR_CONVERSION;
  const TextTarget t = text_target(target);
  assign_text(t.data, t.size, text);
  return 0;
}

}  // namespace tarvo::fio

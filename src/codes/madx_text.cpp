// Text operations and number forms of the MAD-X writers.
#include "codes/madx_text.h"

#include <cmath>

#include "model/constants.h"
#include "platform/fio/internal_file.h"

namespace tarvo {

namespace {

// Uses resize, so longer text is cut to `length` and shorter text is padded with blanks; for
// example, "AB" at length 4 becomes "AB  ".
std::string fitted(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// An integer rounded half away from zero, or a value that does not fit any field.
long long rounded(double value) {
  // A non-finite value, or one above 1e15 in size, becomes 1000000. That is seven digits, so
  // digits() with width 3 turns it into "***".
  if (!std::isfinite(value) || std::fabs(value) > 1e15) return 1000000;
  return std::llround(value);
}

// Pads with leading zeros to `width`, or gives all asterisks when the number is too wide; for
// example, 7 at width 2 gives "07".
std::string digits(long long n, int width) {
  std::string text = std::to_string(n);
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

// An exponent form written without its letter (three-digit exponent) gets the E back: MAD-X would
// read "0.12345678+100" as a sum.
std::string with_exponent_letter(std::string text) {
  if (text.find('E') != std::string::npos || text.find('*') != std::string::npos) return text;
  const std::size_t sign = text.find_last_of("+-");
  // A sign at position 0 belongs to the mantissa, so only a later sign marks the exponent.
  if (sign == std::string::npos || sign == 0) return text;
  text.insert(sign, "E");
  // Drops one leading blank, if there is one, to make room for the inserted letter.
  return text.size() > 1 && text.front() == ' ' ? text.substr(1) : text;
}

}  // namespace

std::string CHARREPLACE(std::string_view text, char from, char to, std::size_t length) {
  std::string out(text);
  for (char& c : out)
    if (c == from) c = to;
  return fitted(std::move(out), length);
}

std::string TOUPPERCASE(std::string_view text, std::size_t length) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Byte values 97 to 122 are a to z; subtracting 32 gives A to Z.
    if (u >= 97 && u <= 122) c = static_cast<char>(u - 32);
  }
  return fitted(std::move(out), length);
}

bool INARRAY(int value, std::span<const int> list, int n) {
  // The bound n is inclusive and is also limited by the list size.
  for (int k = 0; k <= n && static_cast<std::size_t>(k) < list.size(); ++k)
    if (list[static_cast<std::size_t>(k)] == value) return true;
  return false;
}

std::string GETELEMENTNAME(double mass, double charge, std::size_t length) {
  const long long m = rounded(mass);
  const long long q = rounded(charge);
  std::string out = m < 0 ? std::string("***") : digits(m, 3);
  out += "??";
  // A negative charge that rounds to zero still shows its sign: −0.3 gives "-00", while −2.6 gives
  // "-03".
  if (charge < 0.0 && q != 0) {
    out += '-';
    out += digits(-q, 2);
  } else if (charge < 0.0) {
    out += "-00";
  } else {
    out += digits(q, 2);
  }
  return fitted(std::move(out), length);
}

std::string madx_number(double value) {
  if (!std::isfinite(value)) value = 0.0;
  return with_exponent_letter(fio::format_record("(E16.8)", {value}));
}

int multipole_order(int subtype) {
  if (subtype <= 0) return -1;
  // Subtype 12 gives order 1; subtypes 10 and 19 give −1.
  const int n = subtype % 10;
  return (n >= 1 && n <= 8) ? n - 1 : -1;
}

double multipole_knl(double p5, int m) {
  double value = -p5;
  // Multiplies −p5 by 1000^m·m!. For m = 2 this is −p5·1000·2000.
  for (int k = 1; k <= m; ++k) value *= 1000.0 * k;
  return value;
}

std::string twiss_number(double value) {
  const std::string fixed = fio::format_record("(F18.8)", {value});
  // Asterisks mean the fixed form overflowed, so the exponent form is used instead.
  if (fixed.find('*') == std::string::npos) return fixed;
  return with_exponent_letter(fio::format_record("(E18.10)", {value}));
}

double madx_mass_gev(double mass_number) { return mass_number * ATOMIC_MASS_UNIT_MEV / 1000.0; }

}  // namespace tarvo

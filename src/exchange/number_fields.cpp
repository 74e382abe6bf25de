// The number-to-text helpers of the export writers, all through the formatted record facility.
#include "exchange/number_fields.h"

#include <cstdint>
#include <vector>

#include "model/constants.h"
#include "platform/fio/internal_file.h"

namespace tarvo {

// Probe record: an 8-blank text and three integers fill the fields before the first real one, and
// kind 5 adds 0.0 for that real field, so NO_VALUE lands in the field being located (first real
// for kind 4, second for kind 5).
int FORMICA(std::string_view format, int kind, int& first, int& last) {
  if (kind != 4 && kind != 5) return 0;
  std::vector<fio::OutItem> items = {std::string_view("        "), std::int32_t{0}, std::int32_t{0}, std::int32_t{0}};
  if (kind == 5) items.emplace_back(0.0f);
  items.emplace_back(NO_VALUE);
  std::string probe = fio::format_record(format, items);
  probe.resize(128, ' ');
  const std::size_t a = probe.find('*');
  if (a == std::string::npos) return kind;
  // Columns are from 1: asterisks at indices 20..29 give first 21 and last 30. Asterisks that run
  // to the 128-column end leave `last` as it was.
  first = static_cast<int>(a) + 1;
  const std::size_t b = probe.find_first_not_of('*', a);
  if (b != std::string::npos) last = static_cast<int>(b);
  return kind;
}

int ZAHL_MOD(std::string& field, double value) {
  const int n = static_cast<int>(field.size());
  double old = 0.0;
  const std::string w = std::to_string(n);
  // A field shorter than 7 characters, or one that G of its own width cannot read, is left alone;
  // an equal value is not rewritten.
  if (n < 7 || fio::read_internal(field, "(G" + w + ".0)", {&old}) != 0) return 0;
  if (old == value) return 0;
  const std::string copy = field;
  const std::size_t point = field.find('.');
  // No point, or an exponent letter, selects the E form with n-6 decimals (a 12-wide field gives
  // E12.6).
  const bool exponent = point == std::string::npos || field.find_first_of("eE") != std::string::npos;
  const std::string e_format = "(E" + w + "." + std::to_string(n - 6) + ")";
  std::string text;
  if (exponent) {
    text = fio::format_record(e_format, {value});
  } else {
    // Decimals are the characters after the point: "   12.500" (n 9, point at index 5) gives F9.3.
    const int decimals = n - static_cast<int>(point) - 1;
    text = fio::format_record("(F" + w + "." + std::to_string(decimals) + ")", {value});
    // A value too large for F prints asterisks, so it falls back to the E form.
    if (!text.empty() && text[0] == '*') text = fio::format_record(e_format, {value});
  }
  text.resize(static_cast<std::size_t>(n), ' ');
  field = text;
  // A new value whose text equals the old text still returns 0.
  return field != copy ? 1 : 0;
}

namespace {

// Columns (from 0) of the token: j its first, i its last significant character.
std::string quetsch(double value, std::string_view format, bool keep_point, int& count) {
  std::string buffer = fio::format_record(format, {value});
  buffer.resize(32, ' ');
  // Scans back over blanks and trailing zeros to the last significant character; an all-blank or
  // all-zero buffer gives count 0.
  int i = 31;
  while (i >= 0 && (buffer[static_cast<std::size_t>(i)] == ' ' || buffer[static_cast<std::size_t>(i)] == '0')) --i;
  if (i < 0) {
    count = 0;
    return std::string(32, ' ');
  }
  int j = i - 2;
  while (j >= 0 && buffer[static_cast<std::size_t>(j)] != ' ') --j;
  ++j;
  if (!keep_point) {
    // F10.3 of 12.5 ("    12.500"): i moves to the first dropped zero, which becomes the blank,
    // giving "12.5 " (count 5). For 3.0 the point itself becomes the blank: "3 ".
    if (buffer[static_cast<std::size_t>(i)] != '.') ++i;
    buffer[static_cast<std::size_t>(i)] = ' ';
  }
  count = i - j + 1;
  std::string token = buffer.substr(static_cast<std::size_t>(j), static_cast<std::size_t>(count));
  token.resize(32, ' ');
  return token;
}

}  // namespace

std::string T_QUETSCH(double value, std::string_view format, int& count) { return quetsch(value, format, false, count); }

std::string P_QUETSCH(double value, std::string_view format, int& count) { return quetsch(value, format, true, count); }

}  // namespace tarvo

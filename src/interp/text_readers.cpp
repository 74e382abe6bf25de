// Capitals, number readers, word starts and line breaks on fixed-length texts.
#include "interp/text_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "platform/fio/internal_file.h"

namespace tarvo {

namespace {

constexpr int FIELD_WIDTH = 32;

// Position of the last character that is not a blank (code 32); 0 for an all-blank text.
int trimmed_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : static_cast<int>(last) + 1;
}

// The work field of the real readers: a whole number gets a point behind it so that the implied
// decimals of the edit descriptor do not apply; a number with a point stands right-aligned.
std::string real_field(std::string_view text) {
  // Only the first 32 used characters reach the field. RREAD quietly drops anything beyond them,
  // while RREAD4 refuses such a text before it gets here.
  const int used = std::min(trimmed_length(text), FIELD_WIDTH);
  const std::string_view head = text.substr(0, static_cast<std::size_t>(used));
  std::string field;
  // The point test scans the whole text, not only the head. Example: "12" becomes "12." followed
  // by 29 blanks, which reads as 12.0.
  if (text.find('.') == std::string_view::npos) {
    field = std::string(head);
    if (used < FIELD_WIDTH) field.push_back('.');
    field.resize(FIELD_WIDTH, ' ');
  } else {
    field = std::string(static_cast<std::size_t>(FIELD_WIDTH - used), ' ') + std::string(head);
  }
  return field;
}

}  // namespace

int KLGR(char* text, int n) {
  for (int i = 0; i < n; ++i) {
    // Small and capital ASCII letters are 32 codes apart: 'a' (97) becomes 'A' (65).
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
  }
  return 0;
}

int RREAD(std::string_view text, double& value) {
  double read = 0.0;
  const int status = fio::read_internal(real_field(text), "(F32.16)", {&read});
  if (status == 0) value = read;
  return status;
}

int RREAD4(std::string_view text, float& value) {
  if (trimmed_length(text) > FIELD_WIDTH) return -1;
  float read = 0.0f;
  const int status = fio::read_internal(real_field(text), "(F32.16)", {&read});
  if (status == 0) value = read;
  return status;
}

int IREAD(std::string_view text, std::int32_t& value) {
  std::string window(text.substr(0, std::min<std::size_t>(text.size(), FIELD_WIDTH)));
  window.resize(FIELD_WIDTH, ' ');
  const std::size_t point = window.find('.');
  // k is the number of characters kept: those before the first point, or STBL(window) + 1 capped
  // at 32. Example: "12.7" gives k = 2, so the I32 field is 30 blanks followed by "12".
  const int k = point != std::string::npos ? static_cast<int>(point) : std::min(STBL(window) + 1, FIELD_WIDTH);
  const std::string field = std::string(static_cast<std::size_t>(FIELD_WIDTH - k), ' ') + window.substr(0, k);
  std::int32_t read = 0;
  const int status = fio::read_internal(field, "(I32)", {&read});
  if (status == 0) value = read;
  return status;
}

bool read_typed_number(std::string_view text, double& value) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::string number(text.substr(first, text.find_last_not_of(' ') - first + 1));
  if (number.find(' ') != std::string::npos) return false;
  const std::size_t comma = number.find(',');
  // The comma becomes the point only when there is no point. In "1,5.0" the comma stays and
  // from_chars stops there, so the text is refused.
  if (comma != std::string::npos && number.find('.') == std::string::npos) number[comma] = '.';
  const char* begin = number.data();
  const char* end = begin + number.size();
  // from_chars does not accept a leading '+', so one is skipped. A sign right after it, as in
  // "+-3", is then refused.
  if (begin != end && *begin == '+') ++begin;
  if (begin != end && (*begin == '+' || *begin == '-') && begin != number.data()) return false;
  double read = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, read);
  // Stopping before the end refuses trailing text, and the finiteness test refuses the "inf" and
  // "nan" that from_chars would accept.
  if (error != std::errc() || stop != end || !std::isfinite(read)) return false;
  value = read;
  return true;
}

int STRANA(std::string_view text, char separator, std::span<std::int32_t> starts, int n, int offset) {
  const int used = trimmed_length(text);
  int k = 0;
  int i = 1;
  while (i <= used && k < n) {
    if (text[static_cast<std::size_t>(i - 1)] == separator) {
      ++i;
      continue;
    }
    starts[static_cast<std::size_t>(k)] = offset + i;
    ++k;
    while (i <= used && text[static_cast<std::size_t>(i - 1)] != separator) ++i;
    // This skips the separator that ends the word. Positions are counted from 1, so the index i -
    // 1 is what is read.
    ++i;  // the separator that ends the word
  }
  // The closing entry sits after the last word found and needs the (n + 1)th slot. Example: "AB
  // CD" with a blank separator and offset 0 gives starts {1, 4, 6} and returns 2.
  starts[static_cast<std::size_t>(k)] = offset + used + 1;
  return k;
}

void CCR(char* text, int length) {
  if (length <= 0) return;
  if (text[length - 1] == '\\') text[length - 1] = ' ';
  for (int i = 0; i + 1 < length; ++i) {
    // The pair is replaced in place, so the length of the text stays the same.
    if (text[i] == '\\' && text[i + 1] == 'r') {
      text[i] = ' ';
      text[i + 1] = '\r';
    }
  }
}

}  // namespace tarvo

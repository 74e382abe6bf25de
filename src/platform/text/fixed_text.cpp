// Used length, case folding and blank-padded comparison of fixed-length texts.
#include "platform/text/fixed_text.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

// The text ends at its first NUL and trailing blanks do not count; an empty or all-blank text
// still counts as 1. "AB  " gives 2, "   " gives 1.
int STBL(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const std::size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return 1;
  return static_cast<int>(last) + 1;
}

std::string_view used_part(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const std::size_t last = text.find_last_not_of(' ');
  // Unlike STBL, an all-blank text gives an empty view here.
  if (last == std::string_view::npos) return text.substr(0, 0);
  return text.substr(0, last + 1);
}

// Only ASCII a..z are folded; bytes above 127 stay as they are.
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void fold_upper(std::string& text) {
  for (char& c : text) c = upper_ascii(c);
}

std::string folded_upper(std::string_view text) {
  std::string out(text);
  fold_upper(out);
  return out;
}

// The shorter text counts as padded with blanks, so "AB" equals "AB  ". Bytes compare unsigned:
// "AB" against "AB!" compares blank (32) with '!' (33) and gives -1.
int texts_compare(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

bool texts_equal(std::string_view a, std::string_view b) { return texts_compare(a, b) == 0; }

// Exactly `width` bytes are written, with no NUL: with width 5, "ABCDEFG" gives "ABCDE" and "AB"
// gives "AB" with three blanks.
void assign_text(char* target, std::size_t width, std::string_view source) {
  const std::size_t n = std::min(width, source.size());
  // memmove: the source may be a part of the target itself. An empty view may have no data.
  if (n > 0) std::memmove(target, source.data(), n);
  std::memset(target + n, ' ', width - n);
}

}  // namespace tarvo

// The word helpers shared by the recording and the replay of the display list: four characters in
// one 32-bit word (the first in the lowest byte) and the number of words of a text.
#pragma once

#include <cstdint>
#include <string>

#include "plots/display_list_records.h"

namespace tarvo {

inline constexpr int COMMENT_LIMIT = 128;  // characters of a recorded comment line

constexpr int text_words(int c) { return (c + 3) / 4; }

inline std::int32_t pack_word(const char four[4]) {
  std::uint32_t w = 0;
  for (int j = 3; j >= 0; --j) w = (w << 8) | static_cast<unsigned char>(four[j]);
  return static_cast<std::int32_t>(w);
}

// c characters from the words of a page (`words` holds its word 1 first) starting at word
// `first` (1-based), without leaving the page.
inline std::string unpack_text(const std::int32_t* words, int first, int c) {
  std::string s;
  for (int k = 0; k < c; ++k) {
    const int word = first + k / 4;
    if (word > PAGE_WORDS) break;
    const auto w = static_cast<std::uint32_t>(words[word - 1]);
    s.push_back(static_cast<char>((w >> (8 * (k % 4))) & 0xFFu));
  }
  return s;
}

// The same from the in-core page.
inline std::string unpack_text(const DisplayList& d, int first, int c) { return unpack_text(&d.page[1], first, c); }

}  // namespace tarvo

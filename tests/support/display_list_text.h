// The texts a picture's display list holds, for tests that look for them (a status strip, an axis
// text): every character of the in-core page, four to a word, lowest byte first.
#pragma once

#include <cstdint>
#include <string>

#include "program/program.h"

namespace tarvo::testing {

inline std::string page_characters(const Program& p) {
  std::string out;
  for (const std::int32_t w : p.DISPLAY_LIST.page)
    for (int j = 0; j < 4; ++j) out += static_cast<char>((static_cast<std::uint32_t>(w) >> (8 * j)) & 0xFFu);
  return out;
}

}  // namespace tarvo::testing

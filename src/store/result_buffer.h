// RESULT_BUFFER: the shared work buffer of 110095 doubles (220190 four-byte words). The routine
// whose data it holds marks its first eight characters with its tag; any other user overwrites
// the tag, so a routine that finds its own tag still there may reuse the contents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace tarvo {

inline constexpr int RESULT_BUFFER_DOUBLES = 110095;
inline constexpr int RESULT_BUFFER_WORDS = 2 * RESULT_BUFFER_DOUBLES;

struct ResultBuffer {
  std::array<double, RESULT_BUFFER_DOUBLES> values{};

  // The buffer as bytes, for readers that fill it with four-byte words.
  std::span<unsigned char> bytes() {
    return {reinterpret_cast<unsigned char*>(values.data()), sizeof(double) * values.size()};
  }
  // Four-byte word w (1..RESULT_BUFFER_WORDS) as an integer, a single-precision number or raw bits.
  std::int32_t word_int(int w) const { return get<std::int32_t>(w); }
  float word_float(int w) const { return get<float>(w); }
  std::uint32_t word_bits(int w) const { return get<std::uint32_t>(w); }
  void set_word(int w, std::uint32_t bits) {
    std::memcpy(reinterpret_cast<unsigned char*>(values.data()) + 4 * (w - 1), &bits, 4);
  }

  std::string_view tag() const { return {reinterpret_cast<const char*>(values.data()), 8}; }
  void set_tag(std::string_view t) {
    char text[8];
    for (std::size_t i = 0; i < 8; ++i) text[i] = i < t.size() ? t[i] : ' ';
    std::memcpy(values.data(), text, 8);
  }

private:
  template <class T>
  T get(int w) const {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(values.data()) + 4 * (w - 1), sizeof(T));
    return value;
  }
};

}  // namespace tarvo

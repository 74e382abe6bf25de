// The particle-set area: RESULT_BUFFER seen as four-byte words. Words 1-2 hold the tag ("ISOH    "
// once the ring routines wrote sets), word 3 the fill pointer (the slot after the last set; no set
// begins at or after it; 0 = empty), word 4 the current-set pointer (the header slot of the set in
// hand), word 5 the period word (the period count of the last turn-by-turn tracking), word 6 is
// spare; slots 1..220184 are words 7..220190. A set at slot S holds its eight 16-bit header words in
// slots S..S+3 (two per slot, the first of a pair in the lower half), then w1 points of w5
// single-precision values; the next set begins at S + 4 + w1·w5.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "store/result_buffer.h"

namespace tarvo {

inline constexpr int PARTICLE_SLOTS = 220184;
inline constexpr std::string_view PARTICLE_SET_TAG = "ISOH    ";

class ParticleSetArea {
public:
  explicit ParticleSetArea(ResultBuffer& b) : b_(b) {}

  int fill() const { return b_.word_int(FILL_WORD); }
  void set_fill(int s) { b_.set_word(FILL_WORD, static_cast<std::uint32_t>(s)); }
  int current() const { return b_.word_int(CURRENT_WORD); }
  void set_current(int s) { b_.set_word(CURRENT_WORD, static_cast<std::uint32_t>(s)); }
  int period() const { return b_.word_int(PERIOD_WORD); }
  void set_period(int n) { b_.set_word(PERIOD_WORD, static_cast<std::uint32_t>(n)); }
  bool tagged() const { return b_.tag() == PARTICLE_SET_TAG; }
  void set_tag() { b_.set_tag(PARTICLE_SET_TAG); }

  // Slot s = 1..220184 as a single-precision value.
  float value(int s) const { return b_.word_float(s + SLOT_OFFSET); }
  void set_value(int s, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    b_.set_word(s + SLOT_OFFSET, bits);
  }

  // The eight header words of the set at slot s (widened to int).
  std::array<int, 8> header(int s) const {
    std::array<int, 8> h{};
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t bits = b_.word_bits(s + k + SLOT_OFFSET);
      h[static_cast<std::size_t>(2 * k)] = static_cast<std::int16_t>(bits & 0xFFFFu);
      h[static_cast<std::size_t>(2 * k + 1)] = static_cast<std::int16_t>(bits >> 16);
    }
    return h;
  }
  void set_header(int s, const std::array<int, 8>& h) {
    for (int k = 0; k < 4; ++k) {
      const auto lo = static_cast<std::uint16_t>(h[static_cast<std::size_t>(2 * k)]);
      const auto hi = static_cast<std::uint16_t>(h[static_cast<std::size_t>(2 * k + 1)]);
      b_.set_word(s + k + SLOT_OFFSET, static_cast<std::uint32_t>(lo) | (static_cast<std::uint32_t>(hi) << 16));
    }
  }

private:
  static constexpr int FILL_WORD = 3, CURRENT_WORD = 4, PERIOD_WORD = 5, SLOT_OFFSET = 6;
  ResultBuffer& b_;
};

}  // namespace tarvo

// CRC-32 (the reflected polynomial 0xEDB88320) of 32-bit words, each taken least significant byte
// first, as the files the program writes store them. Start from CRC32_START, feed every word to
// crc32_add and finish with crc32_end.
#pragma once

#include <cstdint>

namespace tarvo {

inline constexpr std::uint32_t CRC32_START = 0xFFFFFFFFu;

inline std::uint32_t crc32_add(std::uint32_t crc, std::uint32_t word) {
  for (int byte = 0; byte < 4; ++byte) {
    crc ^= (word >> (8 * byte)) & 0xFFu;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

inline std::uint32_t crc32_end(std::uint32_t crc) { return ~crc; }

}  // namespace tarvo

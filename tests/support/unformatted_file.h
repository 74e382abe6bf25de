// Damaging one field of a file of unformatted sequential records (4-byte length markers before and
// after each record), as a broken disk or a careless edit would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tarvo::testing {

// Overwrites the int32 at byte `offset` of record `record` (0-based) of the file.
inline void patch_unformatted_record(const std::filesystem::path& path, int record, std::size_t offset,
                                     std::int32_t value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  std::size_t at = 0;
  for (int r = 0; r < record; ++r) {
    std::int32_t length = 0;
    f.seekg(static_cast<std::streamoff>(at));
    f.read(reinterpret_cast<char*>(&length), 4);
    at += 8 + static_cast<std::size_t>(length);
  }
  f.seekp(static_cast<std::streamoff>(at + 4 + offset));
  f.write(reinterpret_cast<const char*>(&value), 4);
}

}  // namespace tarvo::testing

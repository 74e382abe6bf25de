// A program whose system library is a file of its scratch folder, and helpers that store and read
// data sets as lists of 32-bit words.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "program/program.h"
#include "store/library_file.h"
#include "support/test_program.h"

namespace tarvo::testing {

struct LibraryProgram {
  TestProgram t;
  Program& p = t.p();
  // The library and the backup of its compress are files of `folder` (else of the scratch folder).
  explicit LibraryProgram(const std::string& folder = {}) {
    const std::string here = folder.empty() ? t.dir.path.string() : folder;
    use_file(here + "/rivad");
    int unit = 0;
    INIT_SETNAME(p, 14, here + "/orkbkup", unit);  // the backup of the compress
  }
  void use_file(const std::string& name) {
    int unit = 0;
    INIT_SETNAME(p, SLOT_LIBRARY, name, unit);
  }
  // Gives up this program's lock on the library, as its end does: a program made later in the
  // test then opens the library for writing.
  void end() { p.SYSTEM_LIBRARY_INDEX.lock.release(); }
  int open(int mode = 1) {
    int records = 0;
    int status = 0;
    RAMDAT(p, mode, records, status);
    return status;
  }
  int flush() {
    int records = 0;
    int total = 0;
    RAMDAT(p, 0, records, total);
    return records;
  }
  // Stores `words` (and, with a negative number, the reservation word after them).
  int put(int n, std::vector<std::int32_t> words, int length = -1) {
    std::vector<unsigned char> bytes(4 * words.size());
    if (!bytes.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    int status = 0;
    RAMDAT_PUT(p, n, bytes, length < 0 ? static_cast<int>(words.size()) - (n < 0 ? 1 : 0) : length, status);
    return status;
  }
  std::vector<std::int32_t> get(int n, int room, int& status) {
    std::vector<unsigned char> bytes(4 * static_cast<std::size_t>(room + 3));
    int length = room;
    RAMDAT_GET(p, n, bytes, length, status);
    std::vector<std::int32_t> words(static_cast<std::size_t>(length + (n < 0 ? 3 : 0)));
    if (!words.empty()) std::memcpy(words.data(), bytes.data(), 4 * words.size());
    return words;
  }
};

inline std::vector<std::int32_t> counting(int n, int from = 1) {
  std::vector<std::int32_t> words(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) words[static_cast<std::size_t>(k)] = from + k;
  return words;
}

}  // namespace tarvo::testing

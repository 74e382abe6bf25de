// The records and constants that store/library_file.h works on, apart from its routines so that
// `Program` can hold them. The record layer of the system library file (file slot 1, "rivad"): the
// file as 2001 numbered data sets 101..2101 of 4-byte words, with an index of where each set lies.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int LIBRARY_INDEX_WORDS = 4004;     // 4204 − 2 × 100
inline constexpr int LIBRARY_RECORD_WORDS = 256;     // words of a record that carry data
inline constexpr int LIBRARY_CAPACITY_WORDS = 102400;  // 400 records
inline constexpr int LIBRARY_CAPACITY_RECORDS = 400;
inline constexpr int FIRST_DATA_SET = 101;
inline constexpr int LAST_DATA_SET = 2101;

// Library states.
enum LibraryState : int {
  LIBRARY_CLOSED = 0,     // never opened, or the last open failed
  LIBRARY_READ_ONLY = 1,  // a record write failed: reads go on, stores are refused
  LIBRARY_WRITABLE = 2,
};

// Library statuses of the reads and stores.
enum LibraryStatus : int {
  LIB_DONE = 0,
  LIB_NOT_OPEN = 1,     // read: not open; store: not open for writing, or a record write failed
  LIB_MISSING = 2,      // the data set was never stored or is deleted
  LIB_FULL = 3,         // no room, not even after a compress
  LIB_BAD_REQUEST = 4,  // data set number outside 101..2101, or a bad length
  LIB_TOO_LONG = 5,     // the set is longer than the room given: its first words were delivered
  LIB_COMPRESS = 6,     // no room, but a compress keeping every reservation makes room
  LIB_COMPRESS_TIGHT = 7,  // no room unless a compress also shrinks the reservations
};

// The lock a program holds on its library file for as long as it has it open for writing: an open
// file with an exclusive lock on it (flock), which the system drops when the program ends, however
// it ends. A second program finds the lock taken and reads the library only.
struct LibraryLock {
  int fd = -1;       // the open file that carries the lock; −1 none
  std::string file;  // the library's name as the lock was taken

  LibraryLock() = default;
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
  ~LibraryLock() { release(); }
  void release() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    file.clear();
  }
};

// SYSTEM_LIBRARY_INDEX and the rest of the record layer's saved state.
struct SystemLibraryIndex {
  std::int32_t state = LIBRARY_CLOSED;  // LibraryState
  std::int32_t unit = 0;                // unit of file slot 1 while open
  // Index words 1..4004: 1 next free word (positive in memory), 2 index length, 3..2003 the start
  // of data set 100 + k (0 never stored, negative deleted), 2004..4004 its reservation in words.
  OneBased<std::int32_t, LIBRARY_INDEX_WORDS> words;
  std::array<std::uint32_t, LIBRARY_RECORD_WORDS> cache{};  // the words of one record of the file
  std::int32_t cached_record = 0;                            // the record the cache holds; 0 none
  // Records written since the last commit, by record number: they reach the file together, through
  // the journal beside it, at the end of a store (library_file.cpp).
  std::map<std::int32_t, std::array<unsigned char, 4 * LIBRARY_RECORD_WORDS>> pending;
  std::string journal;  // the journal's file name: the library's name with ".~jnl"
  LibraryLock lock;     // this program's lock on the library file
  bool used_elsewhere = false;  // another program holds the lock: the library is only read here
  // The name of a new library while it is built under that name with ".~new": it takes its name
  // at the first flush that has stored its directory, so that it is never seen half made.
  std::string creating;

  std::int32_t& next_free() { return words[1]; }
  std::int32_t& start(int k) { return words[static_cast<std::size_t>(2 + k)]; }
  std::int32_t& reservation(int k) { return words[static_cast<std::size_t>(2003 + k)]; }
};

}  // namespace tarvo

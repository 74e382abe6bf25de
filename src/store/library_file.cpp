// RAMDAT: the record layer of the system library file. It keeps the index and one record of the
// file in memory; every record transfer goes through the unit of file slot 1, and every store
// pushes its records out of the run-time buffer before it returns.
#include "store/library_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "common/crc32.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/iostat.h"
#include "platform/system/files.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "store/library_compress.h"

namespace tarvo {

namespace {

constexpr int TEXT_LIBRARY_DAMAGED = 1043;
constexpr int TEXT_LIBRARY_IN_USE = 1049;
constexpr int TEXT_LIBRARY_BEING_MADE = 1052;
constexpr int TEXT_LIBRARY_OF_ANOTHER_PROGRAM = 1050;
constexpr std::string_view NEW_LIBRARY_ENDING = ".~new";  // a new library while it is built
constexpr auto CREATION_WAIT = std::chrono::seconds(5);  // how long a start waits for another's new library
constexpr long long LIBRARY_RECORD_BYTES = 4096;  // of which the first 4 × LIBRARY_RECORD_WORDS carry data
constexpr off_t NEW_LIBRARY_BYTES = 200 * LIBRARY_RECORD_BYTES;  // the zero records a new library begins with
constexpr int FULL_INDEX_RECORDS = LIBRARY_INDEX_WORDS / LIBRARY_RECORD_WORDS;  // 15
constexpr int FIRST_DATA_WORD = LIBRARY_INDEX_WORDS + 1;                         // 4005
constexpr std::int32_t REBUILD_MARK = -FIRST_DATA_WORD;  // record 1's next free word while a compress rebuilds

using IndexWords = OneBased<std::int32_t, LIBRARY_INDEX_WORDS>;

// The size of a stored next free word, whatever its sign (the most negative word has no positive
// counterpart and reads as the largest).
std::int32_t magnitude(std::int32_t w) { return w == INT32_MIN ? INT32_MAX : std::abs(w); }

std::uint32_t get_word(std::span<const unsigned char> bytes, std::size_t w) {
  const unsigned char* b = bytes.data() + 4 * w;
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void put_word(std::span<unsigned char> bytes, std::size_t w, std::uint32_t v) {
  unsigned char* b = bytes.data() + 4 * w;
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

using RecordBytes = std::array<unsigned char, 4 * LIBRARY_RECORD_WORDS>;

// Record r into the cache: as written since the last commit, else from the file (zeros where the
// file holds no such record); a record the cache already holds is not read again.
void load_record(Program& p, int r) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  if (x.cached_record == r) return;
  RecordBytes bytes{};
  if (const auto written = x.pending.find(r); written != x.pending.end()) {
    bytes = written->second;
  } else if (p.units.read_unformatted(x.unit, std::as_writable_bytes(std::span<unsigned char>(bytes)), r) != fio::IOSTAT_OK) {
    bytes.fill(0);
  }
  for (std::size_t w = 0; w < LIBRARY_RECORD_WORDS; ++w) x.cache[w] = get_word(bytes, w);
  x.cached_record = r;
}

// Keeps the cache as record r (the rest of the 4096 bytes zero) for the next commit.
int write_record(Program& p, int r) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  RecordBytes& bytes = x.pending[r];
  bytes.fill(0);
  for (std::size_t w = 0; w < LIBRARY_RECORD_WORDS; ++w) put_word(bytes, w, x.cache[w]);
  x.cached_record = r;
  return fio::IOSTAT_OK;
}

// The journal beside the library: its mark, the number of records, each record's number and bytes,
// and the mark again at the end. Only a journal that is whole is ever written into the library.
constexpr char JOURNAL_MARK[4] = {'T', 'J', 'N', 'L'};

// Writes the records of a whole journal into the library; whether they all went.
bool write_into_library(Program& p, const std::map<std::int32_t, RecordBytes>& records) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  for (const auto& [r, bytes] : records) {
    if (p.units.write_unformatted(x.unit, std::as_bytes(std::span<const unsigned char>(bytes)), r) != fio::IOSTAT_OK) return false;
  }
  return p.units.flush(x.unit) == fio::IOSTAT_OK;
}

// Brings the records written since the last commit into the library whole or not at all: they go
// to the journal first, then into the library, and then the journal is removed. A program killed
// before the journal is whole leaves the library as it was; one killed after it leaves the journal,
// which the next open finishes. Returns the I/O status.
int commit(Program& p) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  if (x.pending.empty()) return p.units.flush(x.unit);
  const std::string whole = x.journal + "~";
  {
    std::ofstream out(whole, std::ios::binary | std::ios::trunc);
    const std::uint32_t count = static_cast<std::uint32_t>(x.pending.size());
    out.write(JOURNAL_MARK, 4);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& [r, bytes] : x.pending) {
      out.write(reinterpret_cast<const char*>(&r), 4);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    out.write(JOURNAL_MARK, 4);
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(whole, ignored);
      x.pending.clear();
      x.cached_record = 0;
      return fio::ERR_OS;
    }
  }
  // The journal takes its name only once it is whole.
  std::error_code error;
  std::filesystem::rename(whole, x.journal, error);
  const bool written = !error && write_into_library(p, x.pending);
  x.pending.clear();
  x.cached_record = 0;
  if (!written) return fio::ERR_OS;
  std::filesystem::remove(x.journal, error);
  return fio::IOSTAT_OK;
}

// At the open: a journal left by a program that stopped in a commit is written into the library;
// a journal cut short never took its name and is only removed.
void finish_journal(Program& p) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  std::error_code ignored;
  std::filesystem::remove(x.journal + "~", ignored);
  std::ifstream in(x.journal, std::ios::binary);
  if (!in) return;
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  in.close();
  std::map<std::int32_t, RecordBytes> records;
  const std::size_t entry = 4 + sizeof(RecordBytes);
  std::uint32_t count = 0;
  if (text.size() >= 12) std::memcpy(&count, text.data() + 4, 4);
  const bool whole = text.size() >= 12 && text.compare(0, 4, JOURNAL_MARK, 4) == 0 &&
                     text.compare(text.size() - 4, 4, JOURNAL_MARK, 4) == 0 && (text.size() - 12) % entry == 0 &&
                     (text.size() - 12) / entry == count;
  for (std::size_t i = 0; whole && i < count; ++i) {
    const char* at = text.data() + 8 + i * entry;
    std::int32_t r = 0;
    std::memcpy(&r, at, 4);
    if (r < 1 || r > LIBRARY_CAPACITY_RECORDS) return;  // not this library's journal: left alone
    std::memcpy(records[r].data(), at + 4, sizeof(RecordBytes));
  }
  if (whole && !write_into_library(p, records)) return;  // kept for the next open
  std::filesystem::remove(x.journal, ignored);
}

int record_of(int position) { return (position - 1) / LIBRARY_RECORD_WORDS + 1; }
int place_of(int position) { return (position - 1) % LIBRARY_RECORD_WORDS; }  // 0-based

std::int32_t word_at(Program& p, int position) {
  load_record(p, record_of(position));
  return static_cast<std::int32_t>(p.SYSTEM_LIBRARY_INDEX.cache[static_cast<std::size_t>(place_of(position))]);
}

// Index words first..last as they go into a record of the file (the next free word positive).
void index_into_cache(SystemLibraryIndex& x, int first, int last) {
  for (int w = first; w <= last; ++w) x.cache[static_cast<std::size_t>(w - first)] = static_cast<std::uint32_t>(x.words[static_cast<std::size_t>(w)]);
}

void fresh_index(SystemLibraryIndex& x) {
  x.words.fill(0);
  x.words[1] = FIRST_DATA_WORD;
  x.words[2] = LIBRARY_INDEX_WORDS;
}

// Reads the index from records 1, 2, ...; the stored index length governs after record 1. The
// records after the first are read also under the rebuild mark: they tell the compress that set
// the mark, and they are the index of a library whose mark no compress set.
void read_index(Program& p) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  x.words.fill(0);
  int length = LIBRARY_INDEX_WORDS;
  for (int r = 1, first = 1; first <= length; ++r, first += LIBRARY_RECORD_WORDS) {
    load_record(p, r);
    const int last = std::min(first + LIBRARY_RECORD_WORDS - 1, length);
    for (int w = first; w <= last; ++w) x.words[static_cast<std::size_t>(w)] = static_cast<std::int32_t>(x.cache[static_cast<std::size_t>(w - first)]);
    if (r == 1) {
      // A stored length beyond the index this program keeps is read as far as it goes.
      length = std::clamp(x.words[2], 2, LIBRARY_INDEX_WORDS);
    }
  }
}

// The mark of index words as they stand in the file.
RebuildMark mark_of(const IndexWords& words) {
  std::uint32_t crc = CRC32_START;
  for (const std::int32_t w : words) crc = crc32_add(crc, static_cast<std::uint32_t>(w));
  return {words[1], crc32_end(crc)};
}

// Whether the rebuild mark just read is that of the compress whose backup lies in file slot 14:
// only then does the backup hold what the library held when the index was emptied.
bool backup_of_this_compress(Program& p) {
  const SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  const RebuildMark here = mark_of(x.words);
  if (here.next_free != REBUILD_MARK) return false;
  const std::optional<RebuildMark> backup = backup_rebuild_mark(p);
  return backup && *backup == here;
}

// The bytes of the library file, or −1 when it is no plain file (a device such as /dev/zero).
long long file_bytes(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return -1;
  const auto bytes = std::filesystem::file_size(name, ec);
  return ec ? -1 : static_cast<long long>(bytes);
}

// Whether an index read from a file of `bytes` bytes (−1: not a plain file) fits the file: the
// next free word within the capacity and behind the index, every data set inside the booked part
// with its stored length within its reservation, and every stored set's words inside the file (a
// file cut short has lost records).
bool index_fits_file(Program& p, long long bytes) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  const long long next = x.next_free();
  if (next < FIRST_DATA_WORD || next > LIBRARY_CAPACITY_WORDS + 1) return false;
  const long long records_on_file = bytes < 0 ? LIBRARY_CAPACITY_RECORDS : bytes / LIBRARY_RECORD_BYTES;
  for (int k = 1; k <= LAST_DATA_SET - 100; ++k) {
    const long long start = std::abs(static_cast<long long>(x.start(k)));
    if (start == 0) continue;
    const long long reserved = x.reservation(k);
    if (start < FIRST_DATA_WORD || reserved < 0 || start + reserved >= next) return false;
    if (x.start(k) < 0) continue;  // deleted: its words are not read again
    if (record_of(static_cast<int>(start)) > records_on_file) return false;
    const long long stored = word_at(p, static_cast<int>(start));
    if (stored < 0 || stored > reserved || record_of(static_cast<int>(start + stored)) > records_on_file) return false;
  }
  x.cached_record = 0;
  return true;
}

// --- the lock of the library file ---

// Whether a file of that name is there, of whatever kind (a device counts: it is no new library).
bool present(const std::string& file) {
  std::error_code error;
  return std::filesystem::exists(sys::host_path(file), error);
}

bool same_file(int fd, const std::string& file) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::stat(sys::host_path(file).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Takes the lock on `file` (already open or not). Returns false when another program holds it;
// true when this program holds it now, and also where the file system offers no locks (then
// nothing is held) or the file cannot be opened (its open fails later, with its own message).
bool lock_file(SystemLibraryIndex& x, const std::string& file) {
  if (x.lock.fd >= 0 && x.lock.file == file) return true;
  x.lock.release();
  // The file may be replaced by a new library between the open and the lock: the lock then sits
  // on a file that no longer has the name, and is taken again on the one that has.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(sys::host_path(file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool taken = errno == EWOULDBLOCK;
      ::close(fd);
      return !taken;
    }
    if (same_file(fd, file)) {
      x.lock.fd = fd;
      x.lock.file = file;
      return true;
    }
    ::close(fd);
  }
  return true;
}

enum class Claim { Held, Elsewhere, Creating, Busy };

// A new library is built under its name with ".~new", locked while it is built, and takes its name
// once it is whole. A start that finds that file locked waits a little for the library to appear.
Claim claim_new_library(SystemLibraryIndex& x, const std::string& file) {
  const std::string temp = file + std::string(NEW_LIBRARY_ENDING);
  const auto deadline = std::chrono::steady_clock::now() + CREATION_WAIT;
  for (;;) {
    if (present(file)) return lock_file(x, file) ? Claim::Held : Claim::Elsewhere;
    const int fd = ::open(sys::host_path(temp).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Claim::Held;  // the open of the library fails and says so
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (present(file) || !same_file(fd, temp)) {
        // Another program made the library meanwhile: what this one holds is a leftover.
        if (same_file(fd, temp)) sys::remove_file(temp);
        ::close(fd);
        continue;
      }
      // A file left by a first start that was stopped is begun again, as a new library file is
      // made: its first records all zero.
      if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, NEW_LIBRARY_BYTES) != 0) {
        ::close(fd);
        return Claim::Held;
      }
      x.lock.release();
      x.lock.fd = fd;
      x.lock.file = file;
      x.creating = file;
      return Claim::Creating;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() >= deadline) return Claim::Busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The library of file slot 1 for this program: held (the lock is this program's), used elsewhere
// (another program holds it), being created here, or busy (another program is creating it).
Claim claim_library(Program& p, const std::string& file) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  x.creating.clear();
  if (!present(file)) return claim_new_library(x, file);
  if (!lock_file(x, file)) return Claim::Elsewhere;
  // An empty file is a new library too: it is built beside it and replaces it.
  if (file_bytes(file) == 0) {
    sys::remove_file(file);  // under the lock: a program that opened it meanwhile finds it taken
    x.lock.release();
    return claim_new_library(x, file);
  }
  return Claim::Held;
}

// A new library has stored its directory: it takes its name, and the unit goes on with that name.
void finish_creation(Program& p) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  const std::string temp = x.creating + std::string(NEW_LIBRARY_ENDING);
  if (!sys::rename_file(temp, x.creating).empty()) return;  // tried again at the next flush
  int unit = 0;
  INIT_SETNAME(p, SLOT_LIBRARY, x.creating, unit);
  int st = 0;
  INIT(p, SLOT_LIBRARY, 3, st);
  if (st == 0) x.state = LIBRARY_READ_ONLY;
  x.journal = x.creating + ".~jnl";
  x.creating.clear();
  x.cached_record = 0;
}

void open_library(Program& p, int mode, int& status) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  x.cached_record = 0;
  std::string name;
  INIT_GETNAME(p, SLOT_LIBRARY, name, x.unit);
  const std::string library(used_part(name));
  // A compress opens the library it holds again (mode −1): the lock stays as it is.
  if (mode > 0) {
    x.used_elsewhere = false;
    const Claim claim = library.empty() ? Claim::Held : claim_library(p, library);
    if (claim == Claim::Busy) {
      show_message(p, TEXT_LIBRARY_BEING_MADE, {std::string_view(library)}, 0);
      status = -1;
      x.state = LIBRARY_CLOSED;
      return;
    }
    x.used_elsewhere = claim == Claim::Elsewhere;
    if (claim == Claim::Creating) INIT_SETNAME(p, SLOT_LIBRARY, library + std::string(NEW_LIBRARY_ENDING), x.unit);
  }
  int st = 0;
  INIT(p, SLOT_LIBRARY, 3, st);
  if (st == 0 && !x.used_elsewhere) INIT(p, SLOT_LIBRARY, 2, st);
  if (st == 0) {
    status = -1;
    x.state = LIBRARY_CLOSED;
    if (!x.creating.empty()) INIT_SETNAME(p, SLOT_LIBRARY, x.creating, x.unit);
    x.creating.clear();
    return;
  }
  INIT_GETNAME(p, SLOT_LIBRARY, name, x.unit);
  x.state = LIBRARY_WRITABLE;
  x.pending.clear();
  x.journal = std::string(used_part(name)) + ".~jnl";
  status = 0;
  if (x.used_elsewhere) {
    // Another program writes this library: its journal and its index are that program's business.
    // This one reads the index as it stands and never writes.
    read_index(p);
    if (x.words[1] <= 0 || !index_fits_file(p, file_bytes(library))) fresh_index(x);
    x.state = LIBRARY_READ_ONLY;
    x.cached_record = 0;
    show_message(p, TEXT_LIBRARY_IN_USE, {std::string_view(library)}, 0);
    return;
  }
  finish_journal(p);
  bool fresh = st == SLOT_CREATED || mode < 0 || !x.creating.empty();
  if (!fresh) {
    read_index(p);
    const std::string file(used_part(name));
    const long long bytes = file_bytes(file);
    bool damaged = false;
    if (x.words[1] == 0) {
      // Only an empty file is a new library; anything else without an index is damaged.
      fresh = bytes == 0;
      damaged = !fresh;
    } else if (x.words[1] > 0) {
      damaged = !index_fits_file(p, bytes);
    } else {
      // A negative next free word that no compress with a backup at hand set (a damaged word, or
      // a backup gone or left from another compress): emptying the index would lose the library.
      damaged = !backup_of_this_compress(p);
    }
    if (damaged) {
      // A library that did not open cleanly is read as far as it goes and never written.
      show_message(p, TEXT_LIBRARY_DAMAGED, {std::string_view(file)}, 0);
      if (x.words[1] == 0) fresh_index(x);
      x.words[1] = magnitude(x.words[1]);
      x.state = LIBRARY_READ_ONLY;
      x.cached_record = 0;
      return;
    }
    if (x.words[1] < 0) {
      // The index was being rebuilt when the program stopped: it is emptied, and the caller
      // finishes the compress from its backup.
      for (std::size_t w = 3; w <= LIBRARY_INDEX_WORDS; ++w) x.words[w] = 0;
      x.words[2] = LIBRARY_INDEX_WORDS;
      status = 1;
    }
  }
  if (fresh) {
    fresh_index(x);
    index_into_cache(x, 1, LIBRARY_RECORD_WORDS);
    // A fresh index for a compress carries the rebuild mark until the compress flushes it.
    if (mode < 0) x.cache[0] = static_cast<std::uint32_t>(REBUILD_MARK);
    if (write_record(p, 1) != fio::IOSTAT_OK || commit(p) != fio::IOSTAT_OK) x.state = LIBRARY_READ_ONLY;
  }
  x.words[1] = magnitude(x.words[1]);
  x.cached_record = 0;
}

void flush_index(Program& p, int& records, int& status) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  status = LIBRARY_CAPACITY_RECORDS;
  if (x.state != LIBRARY_WRITABLE) {
    records = -1;
    return;
  }
  for (int r = 1; r <= FULL_INDEX_RECORDS; ++r) {
    const int first = (r - 1) * LIBRARY_RECORD_WORDS + 1;
    index_into_cache(x, first, first + LIBRARY_RECORD_WORDS - 1);
    if (write_record(p, r) != fio::IOSTAT_OK) {
      x.state = LIBRARY_READ_ONLY;
      records = -2;
      return;
    }
  }
  // The last index record also holds the first data words: they are kept.
  const int r = FULL_INDEX_RECORDS + 1;
  x.cached_record = 0;
  load_record(p, r);
  const int first = FULL_INDEX_RECORDS * LIBRARY_RECORD_WORDS + 1;
  for (int w = first; w <= LIBRARY_INDEX_WORDS; ++w) {
    x.cache[static_cast<std::size_t>(w - first)] = static_cast<std::uint32_t>(x.words[static_cast<std::size_t>(w)]);
  }
  if (write_record(p, r) != fio::IOSTAT_OK || commit(p) != fio::IOSTAT_OK) {
    x.state = LIBRARY_READ_ONLY;
    records = -3;
    return;
  }
  records = (x.words[1] - 2) / LIBRARY_RECORD_WORDS + 1;
  x.cached_record = 0;
  // A new library is whole once its directory is on disk.
  if (!x.creating.empty() && x.start(DIRECTORY_SET - 100) > 0) finish_creation(p);
}

bool valid_set(int m) { return m >= FIRST_DATA_SET && m <= LAST_DATA_SET; }

// The lack of room for a wanted reservation R: 6 when a compress that keeps every reservation makes
// room, 7 when one that shrinks the reservations to the stored lengths does, else 3.
int classify_no_room(Program& p, int R) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  long long used = x.words[2] + 1;
  for (int j = 1; j <= LAST_DATA_SET - 100; ++j) {
    if (x.start(j) > 0) used += x.reservation(j);
  }
  if (used + R <= LIBRARY_CAPACITY_WORDS) return LIB_COMPRESS;
  long long excess = used + R - LIBRARY_CAPACITY_WORDS;
  for (int j = 1; j <= LAST_DATA_SET - 100; ++j) {
    if (x.start(j) <= 0) continue;
    excess -= x.reservation(j) - word_at(p, x.start(j));
    if (excess <= 0) return LIB_COMPRESS_TIGHT;
  }
  return LIB_FULL;
}

// Writes `length` words of `buffer` behind the length word at the start of set k's area. Records
// that the area covers completely are written without being read first.
int write_set(Program& p, int k, std::span<const unsigned char> buffer, int length) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  const int start = x.start(k);
  const int area_end = start + x.reservation(k);
  int r = record_of(start);
  int place = place_of(start);
  load_record(p, r);
  x.cache[static_cast<std::size_t>(place)] = static_cast<std::uint32_t>(length);
  for (int j = 1; j <= length; ++j) {
    if (place < LIBRARY_RECORD_WORDS - 1) {
      ++place;
    } else {
      if (write_record(p, r) != fio::IOSTAT_OK) return fio::ERR_OS;
      ++r;
      place = 0;
      if (record_of(area_end) == r) {
        x.cached_record = 0;
        load_record(p, r);
      } else {
        x.cache.fill(0);
        x.cached_record = r;
      }
    }
    x.cache[static_cast<std::size_t>(place)] = get_word(buffer, static_cast<std::size_t>(j - 1));
  }
  // The records reach the file with the index, at the end of the store.
  return write_record(p, r);
}

}  // namespace

void RAMDAT(Program& p, int mode, int& records, int& status) {
  if (mode == 0) {
    flush_index(p, records, status);
    return;
  }
  open_library(p, mode, status);
}

void RAMDAT_CLOSE(Program& p, int& used, int& capacity) { flush_index(p, used, capacity); }

void RAMDAT_GET(Program& p, int n, std::span<unsigned char> buffer, int& length, int& status) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  if (x.state == LIBRARY_CLOSED) {
    status = LIB_NOT_OPEN;
    return;
  }
  const int m = std::abs(n);
  const int extra = n < 0 ? 3 : 0;
  // The room asked for never passes the buffer handed over.
  const int room = std::min(length, static_cast<int>(buffer.size() / 4) - extra);
  if (room < 1 || !valid_set(m)) {
    status = LIB_BAD_REQUEST;
    length = 0;
    return;
  }
  const int k = m - 100;
  const int start = x.start(k);
  if (start < 1) {
    status = LIB_MISSING;
    length = 0;
    return;
  }
  const int stored = word_at(p, start);
  length = std::min(std::max(stored, 0), room);
  int position = start;
  for (int j = 1; j <= length; ++j) {
    ++position;
    put_word(buffer, static_cast<std::size_t>(j - 1), static_cast<std::uint32_t>(word_at(p, position)));
  }
  if (n < 0) {
    put_word(buffer, static_cast<std::size_t>(length), static_cast<std::uint32_t>(x.reservation(k)));
    put_word(buffer, static_cast<std::size_t>(length + 1), static_cast<std::uint32_t>(start));
    put_word(buffer, static_cast<std::size_t>(length + 2), static_cast<std::uint32_t>(start + x.reservation(k)));
  }
  status = stored <= room ? LIB_DONE : LIB_TOO_LONG;
}

void RAMDAT_PUT(Program& p, int n, std::span<const unsigned char> buffer, int length, int& status) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  if (x.state != LIBRARY_WRITABLE) {
    status = LIB_NOT_OPEN;
    return;
  }
  const int m = std::abs(n);
  const int words = static_cast<int>(buffer.size() / 4);
  if (length < 0 || !valid_set(m) || length > words || (n < 0 && length + 1 > words)) {
    status = LIB_BAD_REQUEST;
    return;
  }
  int R = length;
  if (n < 0) R = std::max(R, static_cast<int>(get_word(buffer, static_cast<std::size_t>(length))));
  const int k = m - 100;
  if (length == 0) {
    // Deleted: the area and its reservation stay booked until a compress.
    x.start(k) = -std::abs(x.start(k));
    status = LIB_DONE;
    return;
  }
  if (x.start(k) != 0 && x.reservation(k) >= R) {
    x.start(k) = std::abs(x.start(k));
  } else if (x.next_free() + R <= LIBRARY_CAPACITY_WORDS) {
    x.reservation(k) = R;
    x.start(k) = x.next_free();
    x.next_free() += R + 1;
  } else {
    status = classify_no_room(p, R);
    return;
  }
  if (write_set(p, k, buffer, length) != fio::IOSTAT_OK) {
    x.state = LIBRARY_READ_ONLY;
    status = LIB_NOT_OPEN;
    return;
  }
  status = LIB_DONE;
}

int library_state(const Program& p) { return p.SYSTEM_LIBRARY_INDEX.state; }

bool library_used_elsewhere(const Program& p) { return p.SYSTEM_LIBRARY_INDEX.used_elsewhere; }

std::string library_file_name(const Program& p) {
  const SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  if (!x.creating.empty()) return x.creating;
  return p.FILE_SLOT_TABLE.slot[SLOT_LIBRARY].name.trimmed();
}

void library_keep_file(Program& p) {
  SystemLibraryIndex& x = p.SYSTEM_LIBRARY_INDEX;
  x.pending.clear();
  x.cached_record = 0;
  if (x.state == LIBRARY_WRITABLE) x.state = LIBRARY_READ_ONLY;
}

RebuildMark library_rebuild_mark(const Program& p) {
  // As the open for a compress leaves the file: record 1 a fresh index under the mark, the index
  // words after it those of the last flush.
  IndexWords words = p.SYSTEM_LIBRARY_INDEX.words;
  for (std::size_t w = 3; w <= LIBRARY_RECORD_WORDS; ++w) words[w] = 0;
  words[1] = REBUILD_MARK;
  words[2] = LIBRARY_INDEX_WORDS;
  return mark_of(words);
}

std::array<unsigned char, 4 * DIRECTORY_WORDS> directory_words(const Program& p) {
  const SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  std::array<unsigned char, 4 * DIRECTORY_WORDS> words{};
  for (int k = 1; k <= LIBRARY_SLOTS; ++k) std::memcpy(words.data() + 4 * (k - 1), d.SYSTEM_NAMES[static_cast<std::size_t>(k)].data(), 4);
  put_word(words, LIBRARY_SLOTS, static_cast<std::uint32_t>(d.SLOT_COUNT));
  std::memcpy(words.data() + 4 * (LIBRARY_SLOTS + 1), d.STORED_NAME.data(), 4);
  return words;
}

void take_directory_words(Program& p, std::span<const unsigned char> words, int length) {
  SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  const auto text = [&](int w) { return std::string_view(reinterpret_cast<const char*>(words.data()) + 4 * (w - 1), 4); };
  for (int k = 1; k <= std::min(length, LIBRARY_SLOTS); ++k) d.SYSTEM_NAMES[static_cast<std::size_t>(k)] = text(k);
  if (length >= LIBRARY_SLOTS + 1) d.SLOT_COUNT = static_cast<std::int32_t>(get_word(words, LIBRARY_SLOTS));
  if (length >= DIRECTORY_WORDS) d.STORED_NAME = text(DIRECTORY_WORDS);
}

int flush_library(Program& p, std::string_view who) {
  int records = 0;
  int total = 0;
  RAMDAT(p, 0, records, total);
  if (records >= 0) return LIB_DONE;
  if (library_state(p) != LIBRARY_CLOSED) show_message(p, 160, {who, LIB_NOT_OPEN}, 0);
  if (library_used_elsewhere(p)) show_message(p, TEXT_LIBRARY_OF_ANOTHER_PROGRAM, {}, 0);
  return LIB_NOT_OPEN;
}

int store_directory(Program& p, std::string_view who) {
  const auto words = directory_words(p);
  int status = 0;
  RAMDAT_PUT(p, DIRECTORY_SET, words, DIRECTORY_WORDS, status);
  if (status != LIB_DONE) {
    if (library_state(p) != LIBRARY_CLOSED) show_message(p, 160, {who, status}, 0);
    if (library_used_elsewhere(p)) show_message(p, TEXT_LIBRARY_OF_ANOTHER_PROGRAM, {}, 0);
    return status;
  }
  return flush_library(p, who);
}

}  // namespace tarvo

// The library compress through the backup file.
#include "store/library_compress.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "platform/fio/iostat.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/system_record.h"

namespace tarvo {

namespace {

constexpr int SLOT_BACKUP = 14;  // the backup "orkbkup"
constexpr int BACKUP_ROOM = RECORD_ROOM - 3;  // the three words that a negative number adds

// The backup's last record has the frame of a set's record (number, length, words, reservation)
// with number 0, which no set has, and the two words of the compress's rebuild mark.
constexpr std::int32_t MARK_RECORD = 0;
constexpr int MARK_WORDS = 2;

int backup_unit(Program& p) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_BACKUP, name, unit);
  return unit;
}

// Progress lines go to the protocol file whether or not the protocol switch is on.
void progress(Program& p, int k, std::initializer_list<fio::OutItem> items) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (p.units.inquire(unit).opened) p.units.write(unit, message_text(p, k), items);
}

std::int32_t word(const std::string& bytes, std::size_t w) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * w, 4);
  return v;
}

// What one backup record holds: a set (n in 101..2101) or the mark (n = MARK_RECORD).
struct BackupRecord {
  std::int32_t n = 0;
  std::int32_t length = 0;
};

// The number and length of a record read whole; nullopt when they do not fit its size or the
// library (a damaged record).
std::optional<BackupRecord> backup_record(const std::string& bytes) {
  if (bytes.size() < 8) return std::nullopt;
  BackupRecord r;
  std::memcpy(&r.n, bytes.data(), 4);
  std::memcpy(&r.length, bytes.data() + 4, 4);
  const bool set = r.n >= FIRST_DATA_SET && r.n <= LAST_DATA_SET && r.length >= 1 && r.length <= BACKUP_ROOM;
  const bool mark = r.n == MARK_RECORD && r.length == MARK_WORDS;
  if ((!set && !mark) || bytes.size() != 4 * (static_cast<std::size_t>(r.length) + 3)) return std::nullopt;
  return r;
}

// Copies every live data set into the backup file, then the rebuild mark that the compress will
// leave. Returns false when the backup cannot be made.
bool write_backup(Program& p) {
  int st = 0;
  INIT(p, SLOT_BACKUP, 2, st);
  if (st == 0) return false;
  const int unit = backup_unit(p);
  int records = 0;
  int total = 0;
  RAMDAT(p, 0, records, total);
  progress(p, 240, {records, total});
  std::span<unsigned char> buffer = p.RESULT_BUFFER.bytes().subspan(8);
  for (int n = FIRST_DATA_SET; n <= LAST_DATA_SET; ++n) {
    int length = BACKUP_ROOM;
    int status = 0;
    RAMDAT_GET(p, -n, buffer, length, status);
    if (length < 1) continue;
    std::int32_t reservation = 0;
    std::memcpy(&reservation, buffer.data() + 4 * length, 4);
    progress(p, 241, {n, length, reservation});
    std::vector<std::byte> record(4 * static_cast<std::size_t>(length + 3));
    const std::int32_t head[2] = {n, length};
    std::memcpy(record.data(), head, 8);
    std::memcpy(record.data() + 8, buffer.data(), 4 * static_cast<std::size_t>(length) + 4);
    if (p.units.write_unformatted(unit, record) != fio::IOSTAT_OK) {
      INIT_CLOSE(p, SLOT_BACKUP);
      return false;
    }
  }
  const RebuildMark mark = library_rebuild_mark(p);
  const std::int32_t mark_record[5] = {MARK_RECORD, MARK_WORDS, mark.next_free, static_cast<std::int32_t>(mark.check), 0};
  if (p.units.write_unformatted(unit, std::as_bytes(std::span(mark_record))) != fio::IOSTAT_OK ||
      p.units.flush(unit) != fio::IOSTAT_OK) {
    INIT_CLOSE(p, SLOT_BACKUP);
    return false;
  }
  p.units.rewind(unit);
  INIT_CLOSE(p, SLOT_BACKUP);
  progress(p, 242, {});
  return true;
}

// Reads the backup records of `unit` up to its mark and hands each set's record to `each`. The
// mark, when the backup ends with it; nullopt when a record does not read or fit, the file ends
// before the mark, or anything follows it.
std::optional<RebuildMark> walk_backup(Program& p, int unit,
                                       const std::function<void(const BackupRecord&, const std::string&)>& each) {
  std::string bytes;
  for (;;) {
    if (p.units.read_unformatted_whole(unit, bytes) != fio::IOSTAT_OK) return std::nullopt;
    const std::optional<BackupRecord> r = backup_record(bytes);
    if (!r) return std::nullopt;
    if (r->n == MARK_RECORD) {
      const RebuildMark mark{word(bytes, 2), static_cast<std::uint32_t>(word(bytes, 3))};
      if (p.units.read_unformatted_whole(unit, bytes) != fio::IOSTAT_END) return std::nullopt;
      return mark;
    }
    each(*r, bytes);
  }
}

// Stores the sets of the backup file again. Returns the status of RAMCOM.
int reload(Program& p, int cmd) {
  int st = 0;
  INIT(p, SLOT_BACKUP, 1, st);
  if (st == 0) return 2;
  const std::optional<RebuildMark> mark = walk_backup(p, backup_unit(p), [&p, cmd](const BackupRecord& r, const std::string& bytes) {
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.data()) + 8,
                                              4 * static_cast<std::size_t>(r.length + 1));
    const int set = cmd == 6 ? -r.n : r.n;
    int status = 0;
    RAMDAT_PUT(p, set, data, r.length, status);
    progress(p, 243, {set, r.length, word(bytes, static_cast<std::size_t>(r.length) + 2), status});
  });
  INIT_CLOSE(p, SLOT_BACKUP);
  if (!mark) return 3;
  int records = 0;
  int total = 0;
  RAMDAT(p, 0, records, total);
  progress(p, 244, {records, total});
  return 0;
}

}  // namespace

void RAMCOM(Program& p, int cmd, int& status) {
  status = 0;
  if (cmd != 1 && cmd != 6 && cmd != 7) return;
  if (cmd != 1) {
    if (!write_backup(p)) {
      status = 1;
      return;
    }
    int records = 0;
    int opened = 0;
    RAMDAT(p, -1, records, opened);
  }
  status = reload(p, cmd);
  // The library stays as the file holds it, under its rebuild mark: a later flush of the index
  // the reload left half filled would lose the sets it did not reach.
  if (status != 0) library_keep_file(p);
}

std::optional<RebuildMark> backup_rebuild_mark(Program& p) {
  int st = 0;
  INIT(p, SLOT_BACKUP, 1, st);
  if (st == 0) return std::nullopt;
  const std::optional<RebuildMark> mark = walk_backup(p, backup_unit(p), [](const BackupRecord&, const std::string&) {});
  INIT_CLOSE(p, SLOT_BACKUP);
  return mark;
}

}  // namespace tarvo

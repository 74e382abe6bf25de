// The library compress through the backup file.
#include "store/library_compress.h"

#include <cstddef>
#include <cstring>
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

constexpr int SLOT_BACKUP = 14;
constexpr int BACKUP_ROOM = RECORD_ROOM - 3;  // the three words that a negative number adds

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

std::int32_t word(const std::vector<std::byte>& bytes, std::size_t w) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data() + 4 * w, 4);
  return v;
}

// Copies every live data set into the backup file. Returns false when the backup cannot be made.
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
  p.units.rewind(unit);
  INIT_CLOSE(p, SLOT_BACKUP);
  progress(p, 242, {});
  return true;
}

// Stores the sets of the backup file again. Returns the status of RAMCOM.
int reload(Program& p, int cmd) {
  int st = 0;
  INIT(p, SLOT_BACKUP, 1, st);
  if (st == 0) return 2;
  const int unit = backup_unit(p);
  int result = 0;
  for (;;) {
    std::vector<std::byte> head(8);
    const int read = p.units.read_unformatted(unit, head);
    if (read == fio::IOSTAT_END) break;
    const int n = word(head, 0);
    const int length = word(head, 1);
    if (read != fio::IOSTAT_OK || length < 1 || length > BACKUP_ROOM || n < FIRST_DATA_SET || n > LAST_DATA_SET ||
        p.units.backspace(unit) != fio::IOSTAT_OK) {
      result = 3;
      break;
    }
    std::vector<std::byte> record(4 * static_cast<std::size_t>(length + 3));
    if (p.units.read_unformatted(unit, record) != fio::IOSTAT_OK) {
      result = 3;
      break;
    }
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(record.data()) + 8,
                                              4 * static_cast<std::size_t>(length + 1));
    const int set = cmd == 6 ? -n : n;
    int status = 0;
    RAMDAT_PUT(p, set, data, length, status);
    progress(p, 243, {set, length, word(record, static_cast<std::size_t>(length) + 2), status});
  }
  INIT_CLOSE(p, SLOT_BACKUP);
  if (result != 0) return result;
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
}

}  // namespace tarvo

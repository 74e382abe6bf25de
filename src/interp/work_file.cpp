// The batch work file: its directory and the loading of a block along its chain of records. Every
// read is checked, and a chain is followed for at most as many records as the directory has slots,
// so a damaged file can neither end the program nor make the loading run without end.
#include "interp/work_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "interp/language.h"
#include "platform/fio/format.h"
#include "platform/fio/iostat.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int RECORD_BYTES_READ = 1024;  // only the first 1024 bytes of a record carry data

std::int32_t int32_at(const std::array<std::byte, RECORD_BYTES_READ>& r, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(r[offset + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}

std::int16_t int16_at(const std::array<std::byte, RECORD_BYTES_READ>& r, std::size_t offset) {
  const std::uint16_t v = static_cast<std::uint16_t>(static_cast<std::uint8_t>(r[offset]) |
                                                     (static_cast<std::uint8_t>(r[offset + 1]) << 8));
  return static_cast<std::int16_t>(v);
}

int read_record(Program& p, int unit, int record, std::array<std::byte, RECORD_BYTES_READ>& bytes) {
  return p.units.read_unformatted(unit, bytes, record);
}

}  // namespace

void JANI(Program& p, int unit) {
  WorkFileState& w = p.WORK_FILE;
  if (w.WORK_UNIT == 0 && unit >= 1 && unit <= 98) {
    // The unit keeps the file that the batch run has connected to it; it must be a direct file of
    // records of 1024 words.
    const fio::UnitInfo info = p.units.inquire(unit);
    if (!info.opened || info.access != fio::Access::Direct || info.form != fio::Form::Unformatted ||
        info.recl != WORK_RECORD_WORDS) {
      return;
    }
    std::array<std::byte, RECORD_BYTES_READ> r{};
    if (read_record(p, unit, 1, r) != 0) return;
    w.WORK_UNIT = unit;
    // An entry count outside 0..255 is taken as the nearest limit.
    w.entry_count = std::clamp(int32_at(r, 0), 0, WORK_FILE_NAMES);
    for (int i = 1; i <= WORK_FILE_NAMES; ++i) {
      w.names[i] = std::string_view(reinterpret_cast<const char*>(r.data()) + 4 * i, 4);
    }
    return;
  }
  if (w.WORK_UNIT > 0 && unit == 0) {
    p.units.close(w.WORK_UNIT);
    w.WORK_UNIT = 0;
  }
}

int JANI_REC(Program& p, std::string_view key, char* text, int length) {
  const WorkFileState& w = p.WORK_FILE;
  if (w.WORK_UNIT == 0) return 0;
  const FixedText<4> name(key.substr(0, std::min<std::size_t>(key.size(), 4)));
  int slot = 1;
  while (slot <= w.entry_count && std::memcmp(w.names[slot].data(), name.data(), 4) != 0) ++slot;
  if (slot > w.entry_count) return 0;
  int record = slot + 1;
  int fill = 0;
  std::array<std::byte, RECORD_BYTES_READ> r{};
  // A block has at most as many records as the directory has slots.
  for (int step = 0; step < w.entry_count; ++step) {
    if (const int status = read_record(p, w.WORK_UNIT, record, r); status != 0) return status;
    const int link = int16_at(r, 0);
    const int m = link > 0 ? WORK_DATA_BYTES : std::min(-link, WORK_DATA_BYTES);
    const int copied = std::clamp(length - fill, 0, m);
    std::memcpy(text + fill, r.data() + 2, static_cast<std::size_t>(copied));
    fill += copied;
    if (link <= 0) return 0;
    record = link;
  }
  return 0;
}

int load_message_block(Program& p, std::string_view key) {
  MessageTexts& texts = p.MESSAGE_TABLE.text;
  std::string area;
  for (const std::string& t : texts) area += t;
  const int status = JANI_REC(p, key, area.data(), static_cast<int>(area.size()));
  std::size_t at = 0;
  for (int k = 1; k <= MESSAGE_COUNT; ++k) {
    std::string& t = texts[k];
    std::string loaded = area.substr(at, t.size());
    at += t.size();
    if (loaded == t) continue;
    fio::Format parsed;
    if (message_kind(k) == MessageKind::Format && fio::parse_format(loaded, parsed) != 0) continue;
    t = std::move(loaded);
  }
  return status;
}

}  // namespace tarvo

// The file-slot manager: the 18 fixed working files of the program, opened, closed, renamed and
// looked up by slot number. Opens report through a state and never stop the program; the callers
// print their own messages.
#include "interp/file_slots.h"

#include <cstddef>
#include <vector>

#include "platform/fio/iostat.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool valid_slot(int k) { return k >= 1 && k <= FILE_SLOTS; }

int resolved_unit(const Program& p, const FileSlot& s) {
  if (s.unit_reference >= 0) return s.unit_reference;
  return p.UNIT_TABLE[-s.unit_reference];
}

// Closes the slot's unit as its close word says: a scratch file is deleted, any other kept.
void close_by_word(Program& p, const FileSlot& s) {
  const fio::CloseMode how = s.close_word == WORD_SCRATCH ? fio::CloseMode::Delete : fio::CloseMode::Keep;
  p.units.close(resolved_unit(p, s), how);
}

void refuse(FileSlot& s, int& state) {
  state = 0;
  s.open_state = SLOT_FAILED;
}

// The first call copies the units of the slots that refer into UNIT_TABLE.
void first_call_copy(Program& p) {
  FileSlotTable& t = p.FILE_SLOT_TABLE;
  if (!t.first_call) return;
  t.first_call = false;
  for (int k = 1; k <= FILE_SLOTS; ++k) {
    const std::int32_t u = t.slot[k].unit_reference;
    if (u < 0) p.UNIT_TABLE.entry[-u] = t.default_unit[-u];
  }
}

// Writes the zero records of a newly created direct file. Returns the first failing status.
int write_new_records(Program& p, int unit, const FileSlot& s) {
  const std::vector<std::byte> zeros(static_cast<std::size_t>(s.record_length) * (s.form_word == WORD_FORMATTED ? 1 : 4),
                                    std::byte{0});
  for (int record = 1; record <= s.new_file_records; ++record) {
    const int status = p.units.write_unformatted(unit, zeros, record);
    if (status != fio::IOSTAT_OK) return status;
  }
  return fio::IOSTAT_OK;
}

}  // namespace

void INIT(Program& p, int k, int mode, int& state) {
  first_call_copy(p);
  k = k < 0 ? -k : k;
  if (k > FILE_SLOTS) {
    state = 0;
    return;
  }
  if (k == 0) {
    p.PLOT_SETTINGS.picture_tag = "W32 ";
    p.PLOT_SETTINGS.picture_word = 4;
    return;
  }
  FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
  const int m = mode != 0 ? mode : s.default_mode;
  if (m == 0) {
    state = 0;
    return;
  }
  // A slot without a form word (the empty slot 17) or without a file name cannot be opened.
  const std::string name = s.name.trimmed();
  if (s.form_word == WORD_NONE || s.name.is_blank()) {
    refuse(s, state);
    return;
  }
  const int unit = resolved_unit(p, s);
  const bool existed = p.units.inquire_file(name).exists;
  if (!existed && (m == 1 || m == 3)) {
    refuse(s, state);
    return;
  }

  fio::OpenOptions options;
  options.file = name;
  options.status = fio::FileStatus::Unknown;
  options.form = s.form_word == WORD_FORMATTED ? fio::Form::Formatted : fio::Form::Unformatted;
  if (s.record_length > 0) {
    options.access = fio::Access::Direct;
    // Direct records are counted in characters (formatted) or four-byte words (unformatted).
    options.recl = s.record_length;
  }
  if (p.units.open(unit, options) != fio::IOSTAT_OK) {
    refuse(s, state);
    return;
  }
  state = existed ? SLOT_EXISTING : SLOT_CREATED;
  s.open_state = state;
  if (!existed && s.record_length > 0 && s.new_file_records > 0 && write_new_records(p, unit, s) != fio::IOSTAT_OK) {
    refuse(s, state);
    return;
  }
  s.opened = true;
}

void INIT_CLOSE_ALL(Program& p) {
  for (int k = 1; k <= 13; ++k) {
    FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
    if (!s.opened) continue;
    close_by_word(p, s);
    s.opened = false;
    s.open_state = SLOT_CLOSED;
  }
}

void INIT_CLOSE(Program& p, int k) {
  if (!valid_slot(k)) return;
  FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
  if (s.close_word == WORD_SCRATCH) return;
  p.units.close(resolved_unit(p, s), fio::CloseMode::Keep);
  s.open_state = SLOT_CLOSED;
}

void INIT_DELETE(Program& p, int k) {
  if (!valid_slot(k)) return;
  FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
  p.units.close(resolved_unit(p, s), fio::CloseMode::Delete);
  s.open_state = SLOT_CLOSED;
}

void INIT_GETNAME(Program& p, int k, std::string& name, int& unit) {
  if (!valid_slot(k)) {
    name.assign(SLOT_NAME_LENGTH, ' ');
    unit = 0;
    return;
  }
  const FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
  name = s.name.str();
  unit = resolved_unit(p, s);
}

void INIT_SETNAME(Program& p, int k, std::string_view name, int& unit) {
  if (!valid_slot(k)) return;
  FileSlot& s = p.FILE_SLOT_TABLE.slot[k];
  unit = resolved_unit(p, s);
  if (s.opened) {
    // A scratch slot's file is deleted: the slot goes on with another file.
    close_by_word(p, s);
    s.opened = false;
    s.open_state = SLOT_CLOSED;
  }
  s.name = name;
}

void INIT_ISOPEN(Program& p, int k, int& state) {
  state = valid_slot(k) ? p.FILE_SLOT_TABLE.slot[k].open_state : 0;
}

}  // namespace tarvo

// The unit table: opening files with their status, access, form and action, closing, inquiry,
// positioning, and the transfer statements, each checking that the unit suits the transfer.
#include "platform/fio/unit_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/fio/formatted_transfer.h"
#include "platform/fio/iostat.h"
#include "platform/fio/list_directed.h"
#include "platform/fio/unit_state.h"
#include "platform/system/files.h"

namespace tarvo::fio {
namespace {

// What a transfer needs of a unit.
struct Need {
  // Selects whether check_transfer tests can_write or can_read.
  bool writing = false;
  std::optional<Form> form;      // files only; callbacks take formatted transfers only
  bool sequential_only = false;  // list-directed and raw line transfers
};

// The checks run in this order, so a wrong form is reported before access or action. Callback
// units count as formatted and sequential. A direct unit needs rec >= 1 and any other unit needs
// rec 0. Example: rec 5 on a sequential unit gives ERR_WRONG_ACCESS; rec 0 on a direct unit gives
// ERR_BAD_RECORD_NUMBER.
int check_transfer(const UnitState* u, int rec, const Need& need) {
  if (u == nullptr) return ERR_UNIT_NOT_OPEN;
  const Form form = u->is_file() ? u->form : Form::Formatted;
  if (need.form && *need.form != form) return ERR_WRONG_FORM;
  const bool direct = u->is_file() && u->access == Access::Direct;
  if (direct && need.sequential_only) return ERR_WRONG_ACCESS;
  if (direct && rec < 1) return ERR_BAD_RECORD_NUMBER;
  if (!direct && rec != 0) return ERR_WRONG_ACCESS;
  if (need.writing ? !u->can_write() : !u->can_read()) return ERR_WRONG_ACTION;
  return 0;
}

// Old adds no creation flag, so a missing file fails with ENOENT. New adds O_EXCL, so an existing
// file fails with EEXIST. status_of_errno maps both to their own codes. Replace empties an
// existing file.
int open_flags(FileStatus status) {
  switch (status) {
    case FileStatus::Old: return 0;
    case FileStatus::New: return O_CREAT | O_EXCL;
    case FileStatus::Unknown: return O_CREAT;
    case FileStatus::Replace: return O_CREAT | O_TRUNC;
    case FileStatus::Scratch: break;
  }
  return O_CREAT;
}

int access_flags(Action action) {
  switch (action) {
    case Action::Read: return O_RDONLY;
    case Action::Write: return O_WRONLY;
    case Action::ReadWrite: break;
  }
  return O_RDWR;
}

// The mode has to agree with the descriptor's access flags from access_flags, because fdopen takes
// an already opened descriptor.
const char* stdio_mode(Action action) {
  switch (action) {
    case Action::Read: return "rb";
    case Action::Write: return "wb";  // fdopen does not truncate
    case Action::ReadWrite: break;
  }
  return "r+b";
}

int status_of_errno(int error) {
  if (error == ENOENT) return ERR_FILE_NOT_FOUND;
  if (error == EEXIST) return ERR_FILE_EXISTS;
  // Any other open failure is ERR_OS.
  return ERR_OS;
}

// Opens a named file; without an action given, read and write is tried first, then read only,
// then write only.
int open_named(const OpenOptions& options, std::FILE*& file, Action& action) {
  std::vector<Action> actions;
  if (options.action) {
    actions.push_back(*options.action);
  } else {
    actions = {Action::ReadWrite, Action::Read, Action::Write};
  }
  int fd = -1;
  int error = 0;
  for (const Action a : actions) {
    int flags = open_flags(options.status) | access_flags(a) | O_CLOEXEC;
    // A read-only attempt never truncates, so Replace on a file that can only be read leaves its
    // contents.
    if (a == Action::Read) flags &= ~O_TRUNC;
    fd = ::open(sys::host_path(options.file).c_str(), flags, 0666);
    if (fd >= 0) {
      // The action that worked is kept, so INQUIRE and the action checks see the connection as it
      // was really opened.
      action = a;
      break;
    }
    error = errno;
    // Only permission-type failures move on to the next action; any other error ends the loop and
    // is reported. Example: a read-only file opened without an action fails read-write with EACCES
    // and is then connected for Read.
    if (error != EACCES && error != EROFS && error != EPERM) break;
  }
  if (fd < 0) return status_of_errno(error);
  file = ::fdopen(fd, stdio_mode(action));
  // The descriptor is closed here when fdopen fails, since no stream owns it.
  if (file == nullptr) {
    ::close(fd);
    return ERR_OS;
  }
  return 0;
}

bool same_file(const UnitState& u, const struct stat& st) {
  // Matching by device and inode makes two paths to one file match. Scratch units never match.
  return u.is_file() && !u.scratch && u.device == st.st_dev && u.inode == st.st_ino;
}

void fill_info(const UnitState& u, UnitInfo& info) {
  info.opened = true;
  info.name = u.name;
  info.access = u.access;
  info.form = u.form;
  // For a callback unit the action follows the callbacks that are set: both give ReadWrite, a sink
  // alone gives Write, a source alone gives Read.
  info.action = u.is_file() ? u.action
                            : (u.sink && u.source ? Action::ReadWrite : (u.sink ? Action::Write : Action::Read));
  info.recl = u.recl;
  // Sequential units report 0 as the next record.
  info.next_record = u.access == Access::Direct ? u.next_record : 0;
}

}  // namespace

UnitTable::UnitTable() = default;

UnitTable::~UnitTable() {
  // Closing every slot ends open '$' lines and hands pending callback text to its sink. The
  // statuses are dropped, since a destructor cannot return them.
  for (int unit = 0; unit < kUnitCount; ++unit) close(unit);
}

int UnitTable::check_unit(int unit) const {
  return (unit < 0 || unit >= kUnitCount) ? ERR_UNIT_RANGE : 0;
}

// Gives nullptr both for an out-of-range number and for an unconnected unit, so callers that must
// report ERR_UNIT_RANGE call check_unit first.
UnitState* UnitTable::connected(int unit) const {
  if (check_unit(unit) != 0) return nullptr;
  return units_[static_cast<std::size_t>(unit)].get();
}

int UnitTable::open(int unit, const OpenOptions& options) {
  if (const int status = check_unit(unit); status != 0) return status;
  const bool scratch = options.status == FileStatus::Scratch;
  // Direct access needs a positive recl; a negative recl is always rejected.
  if (options.recl < 0 || (options.access == Access::Direct && options.recl == 0)) return ERR_BAD_OPEN;
  // A scratch unit must have no file name, and every other status must have one.
  if (scratch != options.file.empty()) return ERR_BAD_OPEN;
  if (!scratch) {
    struct stat st {};
    // The same-file search runs only when the file already exists. It skips the unit being opened,
    // so reopening that unit's own file on it is allowed.
    if (::stat(sys::host_path(options.file).c_str(), &st) == 0) {
      for (int other = 0; other < kUnitCount; ++other) {
        const UnitState* u = connected(other);
        if (other != unit && u != nullptr && same_file(*u, st)) return ERR_FILE_OPEN_ELSEWHERE;
      }
    }
  }
  // The old connection is closed before the new file is opened, so a failure below leaves the unit
  // unconnected.
  if (const int status = close(unit); status != 0) return status;

  auto u = std::make_unique<UnitState>();
  if (scratch) {
    u->file = std::tmpfile();  // removed by the system when closed
    if (u->file == nullptr) return ERR_OS;
    u->action = Action::ReadWrite;
  } else if (const int status = open_named(options, u->file, u->action); status != 0) {
    return status;
  }
  struct stat st {};
  // Device and inode come from the open descriptor; same_file compares them later.
  if (::fstat(::fileno(u->file), &st) == 0) {
    u->device = st.st_dev;
    u->inode = st.st_ino;
  }
  u->name = options.file;
  u->scratch = scratch;
  u->access = options.access;
  // Without a given form, direct access defaults to unformatted and sequential to formatted.
  u->form = options.form.value_or(options.access == Access::Direct ? Form::Unformatted : Form::Formatted);
  // recl is stored as given. For unformatted files record_bytes multiplies it by 4, so recl 2048
  // means 8192-byte records in the buffer test below.
  u->recl = options.recl;
  // Records of a page or more are moved whole at their place: without a buffer each goes in one
  // transfer, and a seek to it reads nothing ahead.
  if (u->access == Access::Direct && u->form == Form::Unformatted && u->record_bytes() >= BUFSIZ)
    std::setvbuf(u->file, nullptr, _IONBF, 0);
  // Append moves only sequential units to the end. at_end set there stops the first write from
  // truncating.
  if (options.position == Position::Append && options.access == Access::Sequential) {
    if (::fseeko(u->file, 0, SEEK_END) != 0) {
      std::fclose(u->file);
      return ERR_OS;
    }
    u->at_end = true;
  }
  // close above emptied this slot, so the new state only fills it.
  units_[static_cast<std::size_t>(unit)] = std::move(u);
  return 0;
}

int UnitTable::close(int unit, CloseMode mode) {
  if (const int status = check_unit(unit); status != 0) return status;
  // The state is moved out first, so the slot is empty however the close ends.
  std::unique_ptr<UnitState> u = std::move(units_[static_cast<std::size_t>(unit)]);
  if (!u) return 0;
  // status keeps the first failure, but the later steps still run, so the stream is closed and a
  // Delete still removes the file after an error.
  int status = 0;
  if (u->is_file()) {
    status = finish_open_line(*u);
    // A write that failed earlier (a full disk) makes the close fail too, so that a caller that
    // checks only the close learns that the file is not whole.
    if (std::ferror(u->file) != 0 && status == 0) status = ERR_OS;
    if (std::fclose(u->file) != 0 && status == 0) status = ERR_OS;
    // Delete removes only named files, by the name given at open resolved through host_path again.
    if (mode == CloseMode::Delete && !u->scratch) {
      std::error_code ec;
      std::filesystem::remove(sys::host_path(u->name), ec);
      if (ec && status == 0) status = ERR_OS;
    }
  } else if (!u->pending.empty() && u->sink) {
    u->sink(u->pending);
  }
  return status;
}

UnitInfo UnitTable::inquire(int unit) const {
  UnitInfo info;
  // An out-of-range number gives exists false. Any number in range exists whether connected or
  // not, and unit and the connection fields are filled only when it is connected.
  if (check_unit(unit) != 0) return info;
  info.exists = true;
  if (const UnitState* u = connected(unit)) {
    fill_info(*u, info);
    info.unit = unit;
  }
  return info;
}

UnitInfo UnitTable::inquire_file(std::string_view name) const {
  UnitInfo info;
  info.name = std::string(name);
  struct stat st {};
  // exists only tells whether the path can be stat'ed.
  if (::stat(sys::host_path(info.name).c_str(), &st) != 0) return info;
  info.exists = true;
  for (int unit = 0; unit < kUnitCount; ++unit) {
    const UnitState* u = connected(unit);
    if (u == nullptr || !same_file(*u, st)) continue;
    fill_info(*u, info);
    // fill_info puts in the name stored at open, so the name asked for is restored.
    info.name = std::string(name);
    info.unit = unit;
    // Only the first matching connected unit is reported.
    break;
  }
  return info;
}

int UnitTable::rewind(int unit) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (u == nullptr) return ERR_UNIT_NOT_OPEN;
  if (!u->is_file()) return 0;  // a terminal has nothing to rewind
  // Direct units have no sequential position to rewind.
  if (u->access == Access::Direct) return ERR_WRONG_ACCESS;
  return rewind_file(*u);
}

int UnitTable::backspace(int unit) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (u == nullptr) return ERR_UNIT_NOT_OPEN;
  // Unlike rewind, backspace on a callback unit is an access error.
  if (!u->is_file() || u->access == Access::Direct) return ERR_WRONG_ACCESS;
  return backspace_file(*u);
}

int UnitTable::endfile(int unit) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (u == nullptr) return ERR_UNIT_NOT_OPEN;
  if (!u->is_file() || u->access == Access::Direct) return ERR_WRONG_ACCESS;
  // ENDFILE cuts the file, so the unit must allow writing.
  if (!u->can_write()) return ERR_WRONG_ACTION;
  return endfile_file(*u);
}

int UnitTable::flush(int unit) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (u == nullptr) return ERR_UNIT_NOT_OPEN;
  // Flush does nothing for callback units, and pending '$' text stays pending.
  if (!u->is_file()) return 0;
  return std::fflush(u->file) == 0 ? 0 : ERR_OS;
}

int UnitTable::write(int unit, std::string_view format, std::span<const OutItem> items, int rec) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, rec, {true, Form::Formatted, false}); status != 0) return status;
  int status = 0;
  const auto parsed = formats_.get(format, status);
  // parsed is empty when the format cannot be used, and status then holds the error to return.
  if (!parsed) return status;
  // rec is the first record, and a format producing several records writes rec, rec+1 and so on.
  UnitWriter writer(*u, rec);
  return write_formatted(writer, *parsed, items);
}

int UnitTable::write(int unit, std::string_view format, std::initializer_list<OutItem> items, int rec) {
  // The initializer list lives until the end of the full expression, which covers the whole
  // transfer.
  return write(unit, format, std::span<const OutItem>(items.begin(), items.size()), rec);
}

int UnitTable::read(int unit, std::string_view format, std::span<const InItem> targets, int rec) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, rec, {false, Form::Formatted, false}); status != 0) return status;
  int status = 0;
  const auto parsed = formats_.get(format, status);
  if (!parsed) return status;
  UnitReader reader(*u, rec);
  return read_formatted(reader, *parsed, targets);
}

int UnitTable::read(int unit, std::string_view format, std::initializer_list<InItem> targets, int rec) {
  return read(unit, format, std::span<const InItem>(targets.begin(), targets.size()), rec);
}

int UnitTable::write_list(int unit, std::span<const OutItem> items) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  // List-directed transfers are formatted and sequential only, so rec is fixed at 0.
  if (const int status = check_transfer(u, 0, {true, Form::Formatted, true}); status != 0) return status;
  UnitWriter writer(*u, 0);
  return fio::write_list(writer, items);
}

int UnitTable::write_list(int unit, std::initializer_list<OutItem> items) {
  return write_list(unit, std::span<const OutItem>(items.begin(), items.size()));
}

int UnitTable::read_list(int unit, std::span<const InItem> targets) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, 0, {false, Form::Formatted, true}); status != 0) return status;
  UnitReader reader(*u, 0);
  return fio::read_list(reader, targets);
}

int UnitTable::read_list(int unit, std::initializer_list<InItem> targets) {
  return read_list(unit, std::span<const InItem>(targets.begin(), targets.size()));
}

int UnitTable::write_record(int unit, std::string_view line) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, 0, {true, Form::Formatted, true}); status != 0) return status;
  UnitWriter writer(*u, 0);
  // Because it goes through put_record, the line is held to recl on a sequential file and joined
  // to pending '$' text on a callback unit.
  return writer.put_record(line);
}

int UnitTable::read_record(int unit, std::string& line) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, 0, {false, Form::Formatted, true}); status != 0) return status;
  UnitReader reader(*u, 0);
  return reader.get_record(line);
}

int UnitTable::write_unformatted(int unit, std::span<const std::byte> bytes, int rec) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, rec, {true, Form::Unformatted, false}); status != 0) return status;
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Direct records shorter than the record length are padded with zero bytes; longer ones give
  // ERR_RECORD_TOO_LONG.
  if (u->access == Access::Direct) return write_direct(*u, rec, data);
  return write_unformatted_record(*u, data);
}

int UnitTable::read_unformatted(int unit, std::span<std::byte> bytes, int rec) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, rec, {false, Form::Unformatted, false}); status != 0) return status;
  std::string record;
  const int status = u->access == Access::Direct ? read_direct(*u, rec, record) : read_unformatted_record(*u, record);
  if (status != 0) return status;
  // Asking for fewer bytes than the record holds is allowed and the rest is skipped. Example: 8
  // bytes from a 12-byte record copies its first 8. Asking for more gives ERR_READ_PAST_RECORD.
  if (bytes.size() > record.size()) return ERR_READ_PAST_RECORD;
  // An empty span may have a null data pointer, so memcpy is skipped for it.
  if (!bytes.empty()) std::memcpy(bytes.data(), record.data(), bytes.size());
  return 0;
}

int UnitTable::read_unformatted_whole(int unit, std::string& bytes) {
  if (const int status = check_unit(unit); status != 0) return status;
  UnitState* u = connected(unit);
  if (const int status = check_transfer(u, 0, {false, Form::Unformatted, false}); status != 0) return status;
  // Only sequential records carry their own size; direct ones would need a record number.
  if (u->access == Access::Direct) return ERR_WRONG_ACCESS;
  return tarvo::fio::read_unformatted_record(*u, bytes);
}

int UnitTable::connect_sink(int unit, std::function<void(std::string_view)> record,
                            std::function<void(std::string_view)> partial) {
  if (const int status = check_unit(unit); status != 0) return status;
  std::unique_ptr<UnitState>& u = units_[static_cast<std::size_t>(unit)];
  // close empties this slot, so the next line creates a fresh state that holds only the callbacks.
  if (u && u->is_file()) close(unit);
  if (!u) u = std::make_unique<UnitState>();
  // An empty record callback disconnects the sink. Text still pending from '$' goes to the old
  // sink first and is then dropped.
  if (!record && !u->pending.empty() && u->sink) u->sink(u->pending);
  if (!record) u->pending.clear();
  u->sink = std::move(record);
  // partial may be empty; put_partial then keeps '$' text until the next record.
  u->sink_partial = std::move(partial);
  // A sink and a source can share one unit; the slot is freed only when neither is left.
  if (!u->sink && !u->source) u.reset();  // nothing left connected
  return 0;
}

int UnitTable::connect_source(int unit, std::function<bool(std::string&)> line) {
  if (const int status = check_unit(unit); status != 0) return status;
  std::unique_ptr<UnitState>& u = units_[static_cast<std::size_t>(unit)];
  if (u && u->is_file()) close(unit);
  if (!u) u = std::make_unique<UnitState>();
  // An empty line callback removes the source, and the unit stays connected while a sink remains.
  u->source = std::move(line);
  if (!u->sink && !u->source) u.reset();
  return 0;
}

}  // namespace tarvo::fio

// The state of one connected unit and the record-level file operations the unit table uses.
// Internal to platform/fio: callers use unit_table.h.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/fio/formatted_transfer.h"
#include "platform/fio/unit_table.h"

namespace tarvo::fio {

struct UnitState {
  // File connection (file != nullptr).
  std::FILE* file = nullptr;
  std::string name;           // as given to open; empty for scratch files
  bool scratch = false;
  dev_t device = 0;           // identity of the file, to find it by name
  ino_t inode = 0;
  Access access = Access::Sequential;
  Form form = Form::Formatted;
  Action action = Action::ReadWrite;
  int recl = 0;
  long long next_record = 1;  // direct access
  enum class LastOp { None, Read, Write } last = LastOp::None;
  bool at_end = false;         // the position is known to be the end of the file
  bool after_endfile = false;  // a read met the end of the file
  bool open_line = false;      // text written with '$' still waits for its '\n'

  // Callback connection.
  std::function<void(std::string_view)> sink;
  std::function<void(std::string_view)> sink_partial;
  std::string pending;  // '$' text held for the next record when there is no sink_partial
  std::function<bool(std::string&)> source;

  bool is_file() const { return file != nullptr; }
  bool can_read() const { return is_file() ? action != Action::Write : static_cast<bool>(source); }
  bool can_write() const { return is_file() ? action != Action::Read : static_cast<bool>(sink); }
  // Bytes of one direct-access record.
  std::size_t record_bytes() const {
    return static_cast<std::size_t>(recl) * (form == Form::Unformatted ? 4 : 1);
  }
};

// Sequential formatted records: a line ending with '\n' ('\r' before it is dropped on reading).
int write_line(UnitState& u, std::string_view text, bool end_record);
int read_line(UnitState& u, std::string& line);
// Ends a line left open by '$'.
int finish_open_line(UnitState& u);

// Direct-access records; records never written read as blanks (formatted) or zero bytes.
int write_direct(UnitState& u, long long rec, std::string_view bytes);
int read_direct(UnitState& u, long long rec, std::string& bytes);

// Sequential unformatted records with 4-byte length markers.
int write_unformatted_record(UnitState& u, std::string_view bytes);
int read_unformatted_record(UnitState& u, std::string& bytes);

int rewind_file(UnitState& u);
int backspace_file(UnitState& u);
int endfile_file(UnitState& u);

// Records of a formatted transfer on a unit; rec is the first record of a direct-access unit.
class UnitWriter : public RecordWriter {
public:
  UnitWriter(UnitState& u, long long rec) : u_(u), rec_(rec) {}
  int put_record(std::string_view record) override;
  int put_partial(std::string_view text) override;

private:
  UnitState& u_;
  long long rec_;
};

class UnitReader : public RecordReader {
public:
  UnitReader(UnitState& u, long long rec) : u_(u), rec_(rec) {}
  int get_record(std::string& record) override;

private:
  UnitState& u_;
  long long rec_;
};

}  // namespace tarvo::fio

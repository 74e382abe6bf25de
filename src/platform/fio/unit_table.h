// The unit table: numbered units 0..99 connected to files (sequential or direct access,
// formatted or unformatted) or to callbacks (a sink that receives records, a source of lines).
// Every operation returns a status (iostat.h); nothing throws to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

enum class FileStatus { Old, New, Unknown, Replace, Scratch };
enum class Access { Sequential, Direct };
enum class Form { Formatted, Unformatted };
enum class Position { AsIs, Rewind, Append };
enum class Action { ReadWrite, Read, Write };
enum class CloseMode { Keep, Delete };

struct OpenOptions {
  std::string file;                        // file name; empty for Scratch
  FileStatus status = FileStatus::Unknown;
  Access access = Access::Sequential;
  std::optional<Form> form;                // default: Formatted for Sequential, Unformatted for Direct
  int recl = 0;                            // record length, required for Direct: characters when
                                           // formatted, 4-byte words when unformatted
  Position position = Position::AsIs;      // AsIs and Rewind start at the beginning
  std::optional<Action> action;            // default: ReadWrite, else Read, else Write, as permitted
};

struct UnitInfo {
  bool exists = false;   // inquire(unit): the number is a valid unit; inquire_file: the file exists
  bool opened = false;   // connected to a file or to a sink or source
  int unit = -1;         // the unit connected to the file, -1 when none
  std::string name;      // the file name given to open; empty for scratch files and callbacks
  Access access = Access::Sequential;
  Form form = Form::Formatted;
  Action action = Action::ReadWrite;
  int recl = 0;                 // as given to open
  long long next_record = 0;    // direct access: the record after the last one transferred
};

struct UnitState;

class UnitTable {
public:
  static constexpr int kUnitCount = 100;

  UnitTable();
  ~UnitTable();  // closes every unit (scratch files are deleted)
  UnitTable(const UnitTable&) = delete;
  UnitTable& operator=(const UnitTable&) = delete;

  // Connects `unit` to a file. A unit already connected is closed first; a file connected to
  // another unit gives ERR_FILE_OPEN_ELSEWHERE.
  int open(int unit, const OpenOptions& options);
  // Disconnects the unit; Delete removes its file. Closing a unit that is not open does nothing.
  int close(int unit, CloseMode mode = CloseMode::Keep);
  UnitInfo inquire(int unit) const;
  UnitInfo inquire_file(std::string_view name) const;

  // Positioning of sequential files; direct-access units give ERR_WRONG_ACCESS.
  int rewind(int unit);
  int backspace(int unit);
  int endfile(int unit);  // the file ends at the current position
  int flush(int unit);

  // Formatted transfers by a run-time format; rec >= 1 selects the record of a direct-access unit.
  int write(int unit, std::string_view format, std::span<const OutItem> items, int rec = 0);
  int write(int unit, std::string_view format, std::initializer_list<OutItem> items, int rec = 0);
  int read(int unit, std::string_view format, std::span<const InItem> targets, int rec = 0);
  int read(int unit, std::string_view format, std::initializer_list<InItem> targets, int rec = 0);

  // List-directed transfers (sequential units and callbacks only).
  int write_list(int unit, std::span<const OutItem> items);
  int write_list(int unit, std::initializer_list<OutItem> items);
  int read_list(int unit, std::span<const InItem> targets);
  int read_list(int unit, std::initializer_list<InItem> targets);

  // One record as it stands, without a format.
  int write_record(int unit, std::string_view line);
  int read_record(int unit, std::string& line);

  // Unformatted records: sequential records carry 4-byte length markers before and after;
  // direct-access records are 4·recl bytes, zero-filled after the data. Reading fewer bytes than
  // the record holds skips the rest; reading more gives ERR_READ_PAST_RECORD.
  int write_unformatted(int unit, std::span<const std::byte> bytes, int rec = 0);
  int read_unformatted(int unit, std::span<std::byte> bytes, int rec = 0);
  // The next sequential unformatted record whole, whatever its length.
  int read_unformatted_whole(int unit, std::string& bytes);

  // Connects a unit to callbacks instead of a file (a file connection is closed first). `record`
  // receives each record; `partial` receives text written with '$' that leaves its record open
  // (without it, the text is held and put in front of the next record). The source yields one
  // line per call and returns false at the end of its input. An empty function disconnects that
  // side. Callbacks must not close or reconnect their own unit.
  int connect_sink(int unit, std::function<void(std::string_view record)> record,
                   std::function<void(std::string_view text)> partial = {});
  int connect_source(int unit, std::function<bool(std::string& line)> line);

  FormatCache& format_cache() { return formats_; }

private:
  int check_unit(int unit) const;
  UnitState* connected(int unit) const;

  std::array<std::unique_ptr<UnitState>, kUnitCount> units_;
  FormatCache formats_;
};

}  // namespace tarvo::fio

// Record-level operations on the files of connected units: sequential lines, direct-access
// records, unformatted records with length markers, and the positioning statements.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/fio/iostat.h"
#include "platform/fio/unit_state.h"

namespace tarvo::fio {
namespace {

// Reading and writing through one FILE* needs a seek whenever the direction changes.
int switch_to(UnitState& u, UnitState::LastOp op) {
  // The C stream rules require a positioning call between a read and a following write on one
  // update stream. A zero-offset fseeko moves nothing but meets that rule. After open, rewind,
  // backspace or endfile, last is None and no seek is made.
  if (u.last != op && u.last != UnitState::LastOp::None) {
    if (::fseeko(u.file, 0, SEEK_CUR) != 0) return ERR_OS;
  }
  u.last = op;
  return 0;
}

int put_bytes(UnitState& u, std::string_view bytes) {
  // Every byte write goes through here, so any short fwrite becomes ERR_OS. An empty view returns
  // 0 without touching the stream.
  if (bytes.empty()) return 0;
  return std::fwrite(bytes.data(), 1, bytes.size(), u.file) == bytes.size() ? 0 : ERR_OS;
}

int put_fill(UnitState& u, char fill, long long count) {
  // The block is at most 65536 bytes, so a long gap is written in pieces: count 100000 writes
  // 65536 bytes, then 34464. A count of zero writes nothing.
  const std::string block(static_cast<std::size_t>(std::min<long long>(count, 65536)), fill);
  while (count > 0) {
    const long long n = std::min<long long>(count, static_cast<long long>(block.size()));
    if (const int status = put_bytes(u, std::string_view(block).substr(0, static_cast<std::size_t>(n)));
        status != 0) {
      return status;
    }
    count -= n;
  }
  return 0;
}

// A sequential write makes its record the last of the file: whatever followed is cut off, once
// after each repositioning.
int cut_after_write(UnitState& u) {
  // After a REWIND on a three-line file, the first one-line write leaves a one-line file. The next
  // write finds at_end set and only appends, as do writes after an append open or ENDFILE.
  if (u.at_end) return 0;
  // Flushing first puts the record just written into the file, so the descriptor-level ftruncate
  // cuts after it and not before bytes still held in the stdio buffer.
  if (std::fflush(u.file) != 0) return ERR_OS;
  const off_t pos = ::ftello(u.file);
  if (pos < 0 || ::ftruncate(::fileno(u.file), pos) != 0) return ERR_OS;
  u.at_end = true;
  return 0;
}

// Random access to the bytes before a position, through a small buffer.
class BackwardReader {
public:
  explicit BackwardReader(std::FILE* file) : file_(file) {}
  int at(off_t i, int& byte) {
    // The buffer holds bytes [lo_, hi_), and hi_ starts at 0 so the first call always loads. A
    // miss reloads the buffer so that i is its last byte, since callers step backwards. Example: i
    // 10000 loads bytes 5905..10000. Near the file start lo is clamped to 0.
    if (i < lo_ || i >= hi_) {
      const off_t lo = std::max<off_t>(0, i + 1 - static_cast<off_t>(sizeof buffer_));
      if (::fseeko(file_, lo, SEEK_SET) != 0) return ERR_OS;
      const std::size_t n = std::fread(buffer_, 1, static_cast<std::size_t>(i + 1 - lo), file_);
      if (n != static_cast<std::size_t>(i + 1 - lo)) return ERR_OS;
      lo_ = lo;
      hi_ = i + 1;
    }
    // Going through unsigned char keeps the byte in 0..255.
    byte = static_cast<unsigned char>(buffer_[i - lo_]);
    return 0;
  }

private:
  std::FILE* file_;
  char buffer_[4096];
  off_t lo_ = 0;
  off_t hi_ = 0;
};

// The start of the formatted record that ends just before `pos`.
int previous_line_start(std::FILE* file, off_t pos, off_t& start) {
  BackwardReader reader(file);
  off_t p = pos;
  int byte = 0;
  // A '\n' just before pos ends the record being stepped over, so it is passed before looking for
  // the previous one. Example: "ab\ncd\n" with pos 6 skips the newline at 5, passes 'd' and 'c',
  // stops at the newline at 2 and gives start 3.
  if (const int status = reader.at(p - 1, byte); status != 0) return status;
  if (byte == '\n') --p;
  // The first record has no newline before it, so the scan may run down to 0.
  while (p > 0) {
    if (const int status = reader.at(p - 1, byte); status != 0) return status;
    if (byte == '\n') break;
    --p;
  }
  start = p;
  return 0;
}

int previous_unformatted_start(std::FILE* file, off_t pos, off_t& start) {
  std::uint32_t length = 0;
  // The 4-byte trailer just before pos holds the length of the record ending there, and the record
  // with both markers spans length + 8 bytes. Example: pos 18 with trailer 10 gives start 0. Fewer
  // than 8 bytes cannot hold even an empty record.
  if (pos < 8 || ::fseeko(file, pos - 4, SEEK_SET) != 0) return ERR_DAMAGED_RECORD;
  if (std::fread(&length, 1, 4, file) != 4) return ERR_OS;
  start = pos - 8 - static_cast<off_t>(length);
  return start < 0 ? ERR_DAMAGED_RECORD : 0;
}

}  // namespace

// Runs before reads, repositioning and close, so text left open by '$' becomes a whole record
// before the stream moves or is read back.
int finish_open_line(UnitState& u) {
  if (!u.open_line) return 0;
  u.open_line = false;
  if (const int status = switch_to(u, UnitState::LastOp::Write); status != 0) return status;
  return put_bytes(u, "\n");
}

int write_line(UnitState& u, std::string_view text, bool end_record) {
  if (const int status = switch_to(u, UnitState::LastOp::Write); status != 0) return status;
  if (const int status = put_bytes(u, text); status != 0) return status;
  if (end_record) {
    if (const int status = put_bytes(u, "\n"); status != 0) return status;
  }
  // With end_record false the line stays open: the next write_line continues it, and
  // finish_open_line ends it.
  u.open_line = !end_record;
  // A write clears the end-of-file state, so a later BACKSPACE steps over a record and not over
  // the end of file.
  u.after_endfile = false;
  return cut_after_write(u);
}

int read_line(UnitState& u, std::string& line) {
  if (const int status = finish_open_line(u); status != 0) return status;
  if (const int status = switch_to(u, UnitState::LastOp::Read); status != 0) return status;
  line.clear();
  bool any = false;
  int c = 0;
  // any tells an empty line ("\n", giving an empty record) apart from the end of file. A last line
  // without '\n' is still returned as a record.
  while ((c = std::getc(u.file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (c == EOF && std::ferror(u.file)) return ERR_OS;
  if (!any) {
    // after_endfile lets BACKSPACE step back over this end of file without moving the stream.
    u.after_endfile = true;
    return IOSTAT_END;
  }
  // Dropping one '\r' makes CRLF files read like LF ones.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 0;
}

int write_direct(UnitState& u, long long rec, std::string_view bytes) {
  // record_bytes counts recl in bytes for formatted files and in 4-byte units for unformatted
  // ones.
  const std::size_t size = u.record_bytes();
  // Longer records are refused before anything is written; shorter ones are padded below.
  if (bytes.size() > size) return ERR_RECORD_TOO_LONG;
  if (const int status = switch_to(u, UnitState::LastOp::Write); status != 0) return status;
  const char fill = u.form == Form::Formatted ? ' ' : '\0';
  // Records are numbered from 1. Example: recl 10 formatted and rec 3 start at byte 20.
  const off_t start = static_cast<off_t>(rec - 1) * static_cast<off_t>(size);
  if (::fseeko(u.file, 0, SEEK_END) != 0) return ERR_OS;
  const off_t end = ::ftello(u.file);
  if (end < 0) return ERR_OS;
  // Example: if the file is 5 bytes long, writing that record 3 first appends 15 fill bytes at the
  // end.
  if (end < start) {
    // Records skipped over read as never written: blanks or zero bytes.
    if (const int status = put_fill(u, fill, start - end); status != 0) return status;
  }
  if (::fseeko(u.file, start, SEEK_SET) != 0) return ERR_OS;
  if (const int status = put_bytes(u, bytes); status != 0) return status;
  // Padding the tail with the same fill means a shorter record overwrites every byte of an older,
  // longer one.
  if (const int status = put_fill(u, fill, static_cast<long long>(size - bytes.size())); status != 0) {
    return status;
  }
  u.next_record = rec + 1;
  return 0;
}

int read_direct(UnitState& u, long long rec, std::string& bytes) {
  const std::size_t size = u.record_bytes();
  if (const int status = switch_to(u, UnitState::LastOp::Read); status != 0) return status;
  const off_t start = static_cast<off_t>(rec - 1) * static_cast<off_t>(size);
  if (::fseeko(u.file, start, SEEK_SET) != 0) return ERR_OS;
  // Filling before the read makes a record beyond the end of file, or the missing part of a short
  // last one, read as blanks or zero bytes with status 0.
  bytes.assign(size, u.form == Form::Formatted ? ' ' : '\0');
  const std::size_t n = std::fread(bytes.data(), 1, size, u.file);
  if (n < size && std::ferror(u.file)) return ERR_OS;
  // A read past the end sets the end-of-file indicator. It is cleared once an error has been ruled
  // out, so it does not carry into later operations.
  std::clearerr(u.file);
  u.next_record = rec + 1;
  return 0;
}

int write_unformatted_record(UnitState& u, std::string_view bytes) {
  // The length must fit the 4-byte marker.
  if (bytes.size() > 0x7fffffffu) return ERR_RECORD_TOO_LONG;
  if (const int status = switch_to(u, UnitState::LastOp::Write); status != 0) return status;
  const auto length = static_cast<std::uint32_t>(bytes.size());
  char marker[4];
  // The marker is the 32-bit length in host byte order, written both before and after the data, so
  // a 10-byte record takes 18 bytes. BACKSPACE reads the trailing copy.
  std::memcpy(marker, &length, 4);
  const std::string_view m(marker, 4);
  for (const std::string_view part : {m, bytes, m}) {
    if (const int status = put_bytes(u, part); status != 0) return status;
  }
  u.after_endfile = false;
  return cut_after_write(u);
}

int read_unformatted_record(UnitState& u, std::string& bytes) {
  if (const int status = switch_to(u, UnitState::LastOp::Read); status != 0) return status;
  std::uint32_t length = 0;
  const std::size_t n = std::fread(&length, 1, 4, u.file);
  // No bytes at all before the end is a plain end of file. Part of a marker is a damaged record.
  if (n == 0 && !std::ferror(u.file)) {
    u.after_endfile = true;
    return IOSTAT_END;
  }
  if (n != 4) return std::ferror(u.file) ? ERR_OS : ERR_DAMAGED_RECORD;
  // The length comes from the file: the record grows only by what the file really holds, so that
  // a damaged marker cannot make it ask for gigabytes.
  bytes.clear();
  std::size_t left = length;
  char chunk[65536];
  while (left > 0) {
    const std::size_t got = std::fread(chunk, 1, std::min(left, sizeof chunk), u.file);
    if (got == 0) break;
    bytes.append(chunk, got);
    left -= got;
  }
  std::uint32_t trailer = 0;
  // A data part shorter than its marker, a missing trailer, or a trailer different from the
  // leading marker gives ERR_DAMAGED_RECORD, unless the stream reports a read error.
  if (left > 0 || std::fread(&trailer, 1, 4, u.file) != 4) return std::ferror(u.file) ? ERR_OS : ERR_DAMAGED_RECORD;
  return trailer == length ? 0 : ERR_DAMAGED_RECORD;
}

int rewind_file(UnitState& u) {
  // The open '$' line is ended first, because it belongs at the old position.
  if (const int status = finish_open_line(u); status != 0) return status;
  if (::fseeko(u.file, 0, SEEK_SET) != 0) return ERR_OS;
  // The seek already does what switch_to would do, so last becomes None. at_end false makes the
  // next write cut the file at its position.
  u.last = UnitState::LastOp::None;
  u.at_end = false;
  u.after_endfile = false;
  return 0;
}

int backspace_file(UnitState& u) {
  if (const int status = finish_open_line(u); status != 0) return status;
  // After an end-of-file read the stream still sits at the end, so clearing the flag is the whole
  // step back.
  if (u.after_endfile) {
    // Back over the end of the file: the next read meets it again, a write appends.
    u.after_endfile = false;
    return 0;
  }
  // Written bytes are flushed so that the backward scan, which reads through the same stream,
  // finds them in the file.
  if (u.last == UnitState::LastOp::Write && std::fflush(u.file) != 0) return ERR_OS;
  const off_t pos = ::ftello(u.file);
  if (pos < 0) return ERR_OS;
  off_t start = 0;
  // At position 0 there is nothing to step over, and start stays 0.
  if (pos > 0) {
    const int status = u.form == Form::Formatted ? previous_line_start(u.file, pos, start)
                                                 : previous_unformatted_start(u.file, pos, start);
    if (status != 0) return status;
  }
  if (::fseeko(u.file, start, SEEK_SET) != 0) return ERR_OS;
  u.last = UnitState::LastOp::None;
  // at_end false makes the next write truncate the records after the new position.
  u.at_end = false;
  return 0;
}

int endfile_file(UnitState& u) {
  if (const int status = finish_open_line(u); status != 0) return status;
  const off_t pos = ::ftello(u.file);
  // Seeking to the current position pushes pending output into the file before the
  // descriptor-level cut.
  if (pos < 0 || ::fseeko(u.file, pos, SEEK_SET) != 0) return ERR_OS;  // also flushes
  if (::ftruncate(::fileno(u.file), pos) != 0) return ERR_OS;
  // Drop input the stream may hold from beyond the new end (POSIX fflush on a seekable stream).
  if (std::fflush(u.file) != 0) return ERR_OS;
  u.last = UnitState::LastOp::None;
  // at_end spares the next write another truncation. after_endfile lets a following BACKSPACE step
  // back over this end of file alone.
  u.at_end = true;
  u.after_endfile = true;
  return 0;
}

int UnitWriter::put_record(std::string_view record) {
  if (!u_.is_file()) {
    if (!u_.sink) return ERR_WRONG_ACTION;
    // On a callback unit, text held by put_partial is joined to the front of this record. Example:
    // partial "A" then record "B" reaches the sink as one record "AB".
    if (u_.pending.empty()) {
      u_.sink(record);
      return 0;
    }
    const std::string text = u_.pending + std::string(record);
    u_.pending.clear();
    u_.sink(text);
    return 0;
  }
  // rec_ moves on by one per record, so a format that produces several records fills consecutive
  // direct records.
  if (u_.access == Access::Direct) return write_direct(u_, rec_++, record);
  // A sequential file with a record length refuses longer lines; recl 0 sets no limit.
  if (u_.recl > 0 && record.size() > static_cast<std::size_t>(u_.recl)) return ERR_RECORD_TOO_LONG;
  return write_line(u_, record, true);
}

int UnitWriter::put_partial(std::string_view text) {
  if (!u_.is_file()) {
    if (!u_.sink) return ERR_WRONG_ACTION;
    u_.pending += text;
    // With sink_partial set, the pending text is handed over at once and pending is emptied.
    // Without it, the text waits for the next put_record or for close.
    if (u_.sink_partial) {
      const std::string shown = std::move(u_.pending);
      u_.pending.clear();
      u_.sink_partial(shown);
    }
    return 0;
  }
  // A direct unit has no open lines, so partial text is written as a whole record.
  if (u_.access == Access::Direct) return put_record(text);
  return write_line(u_, text, false);
}

int UnitReader::get_record(std::string& record) {
  if (!u_.is_file()) {
    if (!u_.source) return ERR_WRONG_ACTION;
    record.clear();
    // The source returns false at the end of its input, which becomes IOSTAT_END. One trailing
    // '\r' is dropped, as for files.
    if (!u_.source(record)) return IOSTAT_END;
    if (!record.empty() && record.back() == '\r') record.pop_back();
    return 0;
  }
  if (u_.access == Access::Direct) return read_direct(u_, rec_++, record);
  return read_line(u_, record);
}

}  // namespace tarvo::fio

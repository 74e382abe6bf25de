// Record writers and readers over texts in memory, and the internal-file entry points built on
// the formatted and list-directed transfers.
#include "platform/fio/internal_file.h"

#include <memory>

#include "platform/fio/formatted_transfer.h"
#include "platform/fio/iostat.h"
#include "platform/fio/list_directed.h"
#include "platform/text/fixed_text.h"

namespace tarvo::fio {
namespace {

// Fills the slots of an InternalFile in order, one record per put_record call. written_ counts the
// slots written and is also the index of the next slot.
class InternalWriter : public RecordWriter {
public:
  explicit InternalWriter(InternalFile file) : file_(file) {}
  int put_record(std::string_view record) override {
    // A record past the last slot writes nothing and stops the transfer with
    // ERR_INTERNAL_OVERFLOW.
    if (written_ >= file_.record_count) return ERR_INTERNAL_OVERFLOW;
    assign_text(file_.data + written_ * file_.record_length, file_.record_length, record);
    ++written_;
    // An overlong record is still stored and counted before ERR_RECORD_TOO_LONG is returned. With
    // record_length 10, a first record of 12 characters leaves written() at 1.
    return record.size() > file_.record_length ? ERR_RECORD_TOO_LONG : 0;
  }
  int written() const { return static_cast<int>(written_); }

private:
  InternalFile file_;
  std::size_t written_ = 0;
};

// Hands out the records in order, each exactly record_length characters copied into the caller's
// string, and IOSTAT_END once record_count records have been read.
class InternalReader : public RecordReader {
public:
  InternalReader(const char* data, std::size_t record_length, std::size_t record_count)
      : data_(data), record_length_(record_length), record_count_(record_count) {}
  int get_record(std::string& record) override {
    if (next_ >= record_count_) return IOSTAT_END;
    record.assign(data_ + next_ * record_length_, record_length_);
    ++next_;
    return 0;
  }

private:
  const char* data_;
  std::size_t record_length_;
  std::size_t record_count_;
  std::size_t next_ = 0;
};

// Keeps every record with no limit on count or length and never fails. Text kept open by '$'
// arrives here too, through the default put_partial.
class CollectingWriter : public RecordWriter {
public:
  int put_record(std::string_view record) override {
    records.emplace_back(record);
    return 0;
  }
  std::vector<std::string> records;
};

// The parsed format, from the cache when there is one.
std::shared_ptr<const Format> get_format(std::string_view text, FormatCache* cache, int& status) {
  // Without a cache, each call parses into a new Format owned only by the returned pointer. status
  // is set on both paths.
  if (cache != nullptr) return cache->get(text, status);
  auto format = std::make_shared<Format>();
  status = parse_format(text, *format);
  if (status != 0) return nullptr;
  return format;
}

}  // namespace

int write_internal(InternalFile file, std::string_view format, std::span<const OutItem> items,
                   int* records_written, FormatCache* cache) {
  // Zeroed first, so a format error leaves a count of 0. After the transfer the count includes
  // records written before any error.
  if (records_written != nullptr) *records_written = 0;
  int status = 0;
  const auto parsed = get_format(format, cache, status);
  if (!parsed) return status;
  InternalWriter writer(file);
  status = write_formatted(writer, *parsed, items);
  if (records_written != nullptr) *records_written = writer.written();
  return status;
}

int write_internal(InternalFile file, std::string_view format, std::initializer_list<OutItem> items,
                   int* records_written, FormatCache* cache) {
  return write_internal(file, format, std::span<const OutItem>(items.begin(), items.size()),
                        records_written, cache);
}

int write_list_internal(InternalFile file, std::span<const OutItem> items, int* records_written) {
  // No format is involved. write_list decides the records, and InternalWriter applies the same
  // slot and length rules.
  InternalWriter writer(file);
  const int status = write_list(writer, items);
  if (records_written != nullptr) *records_written = writer.written();
  return status;
}

int write_list_internal(InternalFile file, std::initializer_list<OutItem> items, int* records_written) {
  return write_list_internal(file, std::span<const OutItem>(items.begin(), items.size()), records_written);
}

int read_internal(InternalFile file, std::string_view format, std::span<const InItem> targets,
                  FormatCache* cache) {
  int status = 0;
  const auto parsed = get_format(format, cache, status);
  if (!parsed) return status;
  InternalReader reader(file.data, file.record_length, file.record_count);
  return read_formatted(reader, *parsed, targets);
}

int read_internal(InternalFile file, std::string_view format, std::initializer_list<InItem> targets,
                  FormatCache* cache) {
  return read_internal(file, format, std::span<const InItem>(targets.begin(), targets.size()), cache);
}

int read_internal(std::string_view text, std::string_view format, std::span<const InItem> targets,
                  FormatCache* cache) {
  int status = 0;
  const auto parsed = get_format(format, cache, status);
  if (!parsed) return status;
  // The whole text is one record, so a format that needs a second record, through '/' or
  // reversion, gets IOSTAT_END.
  InternalReader reader(text.data(), text.size(), 1);
  return read_formatted(reader, *parsed, targets);
}

int read_internal(std::string_view text, std::string_view format, std::initializer_list<InItem> targets,
                  FormatCache* cache) {
  return read_internal(text, format, std::span<const InItem>(targets.begin(), targets.size()), cache);
}

int read_list_internal(InternalFile file, std::span<const InItem> targets) {
  InternalReader reader(file.data, file.record_length, file.record_count);
  return read_list(reader, targets);
}

int read_list_internal(InternalFile file, std::initializer_list<InItem> targets) {
  return read_list_internal(file, std::span<const InItem>(targets.begin(), targets.size()));
}

int read_list_internal(std::string_view text, std::span<const InItem> targets) {
  InternalReader reader(text.data(), text.size(), 1);
  return read_list(reader, targets);
}

int read_list_internal(std::string_view text, std::initializer_list<InItem> targets) {
  return read_list_internal(text, std::span<const InItem>(targets.begin(), targets.size()));
}

// Parses without a cache on every call. On a parse error the vector is empty; on a write error it
// holds the records completed before the error.
std::vector<std::string> format_records(std::string_view format, std::span<const OutItem> items,
                                        int* status) {
  CollectingWriter writer;
  Format parsed;
  int result = parse_format(format, parsed);
  if (result == 0) result = write_formatted(writer, parsed, items);
  if (status != nullptr) *status = result;
  return std::move(writer.records);
}

// Every record is followed by a newline and the last newline is removed: records "A" and "B" give
// "A", a newline and "B". A single empty record gives the empty string, just as no record at all
// does.
std::string format_record(std::string_view format, std::span<const OutItem> items, int* status) {
  std::string text;
  for (const std::string& record : format_records(format, items, status)) {
    text += record;
    text.push_back('\n');
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::string format_record(std::string_view format, std::initializer_list<OutItem> items, int* status) {
  return format_record(format, std::span<const OutItem>(items.begin(), items.size()), status);
}

}  // namespace tarvo::fio

// Formatted transfers driven by a parsed format: a WRITE builds records from items, a READ
// takes fields from records. Where records go to or come from is a RecordWriter/RecordReader.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

// Destination of the records of one output statement.
class RecordWriter {
public:
  virtual ~RecordWriter() = default;
  // One complete record. Returns 0 or an error status.
  virtual int put_record(std::string_view record) = 0;
  // The last record of a statement whose format kept it open ($ or \): no end of record.
  virtual int put_partial(std::string_view text) { return put_record(text); }
};

// Source of the records of one input statement.
class RecordReader {
public:
  virtual ~RecordReader() = default;
  // The next record into `record`. Returns 0, IOSTAT_END or an error status.
  virtual int get_record(std::string& record) = 0;
  // Whether a comma ends a numeric or logical field before its width.
  virtual bool commas_end_fields() const { return true; }
};

// Writes `items` by `format`: new records at '/' and at format reversion; the output stops at
// the first data descriptor (or ':') met when no item is left.
int write_formatted(RecordWriter& out, const Format& format, std::span<const OutItem> items);

// Reads `targets` by `format`, starting with a new record. Fields beyond the end of a record
// read as blanks. Returns 0, IOSTAT_END, or an error; targets before an error keep their values.
int read_formatted(RecordReader& in, const Format& format, std::span<const InItem> targets);

}  // namespace tarvo::fio

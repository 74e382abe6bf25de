// Internal files: formatted and list-directed transfers to and from texts in memory. One fixed
// text is one record; an array of equal texts (such as a line buffer) is a file of many records.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

// record_count records of record_length characters each, one after the other at `data`.
struct InternalFile {
  char* data;
  std::size_t record_length;
  std::size_t record_count;
};

template <std::size_t N>
InternalFile internal_file(FixedText<N>& text) {
  return InternalFile{text.data(), N, 1};
}

// Formats `items` into the records of `file`, from the first on; each record written is padded
// with blanks, records not reached keep their contents. A record longer than record_length is
// cut and gives ERR_RECORD_TOO_LONG; a record past the last gives ERR_INTERNAL_OVERFLOW. The
// number of records written goes to *records_written. With `cache` the format is parsed once.
int write_internal(InternalFile file, std::string_view format, std::span<const OutItem> items,
                   int* records_written = nullptr, FormatCache* cache = nullptr);
int write_internal(InternalFile file, std::string_view format, std::initializer_list<OutItem> items,
                   int* records_written = nullptr, FormatCache* cache = nullptr);
int write_list_internal(InternalFile file, std::span<const OutItem> items, int* records_written = nullptr);
int write_list_internal(InternalFile file, std::initializer_list<OutItem> items, int* records_written = nullptr);

// Reads `targets` from the records of `file` (or from one record held in `text`).
int read_internal(InternalFile file, std::string_view format, std::span<const InItem> targets,
                  FormatCache* cache = nullptr);
int read_internal(InternalFile file, std::string_view format, std::initializer_list<InItem> targets,
                  FormatCache* cache = nullptr);
int read_internal(std::string_view text, std::string_view format, std::span<const InItem> targets,
                  FormatCache* cache = nullptr);
int read_internal(std::string_view text, std::string_view format, std::initializer_list<InItem> targets,
                  FormatCache* cache = nullptr);
int read_list_internal(InternalFile file, std::span<const InItem> targets);
int read_list_internal(InternalFile file, std::initializer_list<InItem> targets);
int read_list_internal(std::string_view text, std::span<const InItem> targets);
int read_list_internal(std::string_view text, std::initializer_list<InItem> targets);

// The records a formatted WRITE of `items` produces, without any record length limit. The status
// (0 or an error) goes to *status; on error the records before it are returned.
std::vector<std::string> format_records(std::string_view format, std::span<const OutItem> items,
                                        int* status = nullptr);
// The same records joined by '\n' (no '\n' after the last).
std::string format_record(std::string_view format, std::span<const OutItem> items, int* status = nullptr);
std::string format_record(std::string_view format, std::initializer_list<OutItem> items,
                          int* status = nullptr);

}  // namespace tarvo::fio

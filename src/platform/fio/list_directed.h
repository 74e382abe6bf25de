// List-directed transfers (READ *, WRITE *): values without a format, separated by blanks,
// commas or slashes on input, laid out as gfortran lays them out on output.
#pragma once

#include <span>
#include <string>

#include "platform/fio/formatted_transfer.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

// The one record of list-directed output: a blank, then each item; integers right-justified in
// 11 (32-bit) or 20 (64-bit) columns, reals in gfortran's 16/25-column G layout, logicals as T
// or F, texts as they are. Items are separated by a blank, except between two texts.
std::string list_record(std::span<const OutItem> items);
int write_list(RecordWriter& out, std::span<const OutItem> items);

// Reads values into `targets` in order, continuing over records as needed. A null value (an
// empty field between commas, or r*) leaves its target unchanged; a slash ends the read and
// leaves the remaining targets unchanged; r*c repeats c. Returns 0, IOSTAT_END or an error.
int read_list(RecordReader& in, std::span<const InItem> targets);

}  // namespace tarvo::fio

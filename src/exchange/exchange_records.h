// How the exchange-file writer puts out its lines: a record formatted with a run-time format, a
// composed comment line without trailing blanks, and the two forms of keyword lines. A value that
// does not fit its field comes out as asterisks and is reported, since the reader refuses the line.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;
struct ExchangeExport;

// One line as it stands.
void put_line(ExchangeExport& x, std::string_view line);
// A composed line, written up to its last non-blank character.
void put_composed(ExchangeExport& x, std::string_view line);
// The records of one formatted write, each as it comes out.
void put_record(Program& p, ExchangeExport& x, std::string_view format, std::span<const fio::OutItem> items);
void put_record(Program& p, ExchangeExport& x, std::string_view format, std::initializer_list<fio::OutItem> items);
// The same, each record without its trailing blanks.
void put_trimmed_record(Program& p, ExchangeExport& x, std::string_view format, std::span<const fio::OutItem> items);
// Keyword line of section k: the keyword, four blanks and the section's default format.
void put_keyword(Program& p, ExchangeExport& x, int k);
// Numbered keyword line of section k with block number n.
void put_numbered_keyword(Program& p, ExchangeExport& x, int k, int n);

}  // namespace tarvo

// Line output of the exchange-file writer (see exchange_records.h).
#include "exchange/exchange_records.h"

#include <algorithm>
#include <vector>

#include "exchange/exchange_file.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Counts the asterisks in s, whether they came from a text item or from an overflowed number.
std::size_t stars(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '*')); }

// Asterisks beyond those of the text items mark a numeric field that overflowed.
void check_stars(Program& p, ExchangeExport& x, std::string_view line, std::span<const fio::OutItem> items) {
  // Asterisks the text items carry themselves are counted first, so that only the surplus marks an
  // overflow. Example: a text item "a*b" and a line with three asterisks gives 3 > 1, so the line
  // is counted and reported.
  std::size_t in_texts = 0;
  for (const fio::OutItem& item : items)
    if (const auto* text = std::get_if<std::string_view>(&item)) in_texts += stars(*text);
  if (stars(line) <= in_texts) return;
  ++x.starred_lines;
  // At most the first 80 characters of the line go into message 1901.
  const std::string shown(used_part(line.substr(0, 80)));
  show_message(p, 1901, {std::string_view(shown)}, 1);
}

// Once a write has failed, every later line is dropped and the first failing status is kept.
void emit(ExchangeExport& x, std::string_view line) {
  if (x.status != 0) return;
  x.status = x.emit(line);
}

void put_formatted(Program& p, ExchangeExport& x, std::string_view format, std::span<const fio::OutItem> items,
                   bool trim) {
  if (x.status != 0) return;
  int status = 0;
  // One write can give several records. Each is checked and emitted before the formatting status
  // is stored, and that status counts only if no write had failed.
  const std::vector<std::string> records = fio::format_records(format, items, &status);
  for (const std::string& r : records) {
    // For an all-blank record, find_last_not_of gives npos, and npos + 1 wraps to 0, so the line
    // comes out empty.
    const std::string_view line = trim ? std::string_view(r).substr(0, r.find_last_not_of(' ') + 1) : std::string_view(r);
    check_stars(p, x, line, items);
    emit(x, line);
  }
  if (status != 0 && x.status == 0) x.status = status;
}

}  // namespace

void put_line(ExchangeExport& x, std::string_view line) { emit(x, line); }

void put_composed(ExchangeExport& x, std::string_view line) {
  const std::size_t end = line.find_last_not_of(' ');
  // An all-blank line is emitted as an empty line.
  emit(x, end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1));
}

void put_record(Program& p, ExchangeExport& x, std::string_view format, std::span<const fio::OutItem> items) {
  put_formatted(p, x, format, items, false);
}

void put_record(Program& p, ExchangeExport& x, std::string_view format, std::initializer_list<fio::OutItem> items) {
  put_formatted(p, x, format, std::span<const fio::OutItem>(items.begin(), items.size()), false);
}

void put_trimmed_record(Program& p, ExchangeExport& x, std::string_view format, std::span<const fio::OutItem> items) {
  put_formatted(p, x, format, items, true);
}

void put_keyword(Program& p, ExchangeExport& x, int k) {
  // The format is copied into a local string so the view passed as an item stays valid through the
  // write.
  const std::string format(used_part(EXCHANGE_FORMAT_DEFAULT(p, k)));
  put_record(p, x, "(A,4X,A)", {EXCHANGE_SECTION_KEYWORD(p, k), std::string_view(format)});
}

void put_numbered_keyword(Program& p, ExchangeExport& x, int k, int n) {
  const std::string format(used_part(EXCHANGE_FORMAT_DEFAULT(p, k)));
  // With n = 5, the I3,1X part gives "  5 " between the keyword and the format.
  put_record(p, x, "(A,I3,1X,A)", {EXCHANGE_SECTION_KEYWORD(p, k), static_cast<std::int32_t>(n), std::string_view(format)});
}

}  // namespace tarvo

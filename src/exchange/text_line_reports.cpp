// The reports, the number reading and the cut-line test of the readers of foreign text files.
#include "exchange/text_line_reports.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

int TABU(Program& p, std::string_view text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string_view::npos) return 0;
  const std::string_view used = used_part(text);
  // A line under 100 characters is shown whole with an empty second part; a longer one as its
  // first 95 and " ...".
  if (used.size() < 100) {
    show_message(p, 348, {used, std::string_view()}, 1);
  } else {
    show_message(p, 348, {used.substr(0, 95), std::string_view(" ...")}, 1);
  }
  return static_cast<int>(tab) + 1;
}

void LESEFEHLER(Program& p, int line_number, std::string_view text, int used_length) {
  // used_length is clamped to 0..size of text, so a negative or too large length cannot overrun.
  const auto n = static_cast<std::size_t>(std::clamp(used_length, 0, static_cast<int>(text.size())));
  std::string shown(text.substr(0, n));
  if (n > 78) shown = std::string(text.substr(0, 74)) + " ...";
  show_message(p, 356, {line_number, std::string_view(shown)}, 1);
}

int read_finite(std::string_view line, std::string_view format, std::span<const fio::InItem> items,
                fio::FormatCache* cache) {
  // A failed read returns its own status before any value is checked.
  const int status = fio::read_internal(line, format, items, cache);
  if (status != 0) return status;
  for (const fio::InItem& item : items) {
    // Only double and float targets are checked; other item kinds pass.
    if (const auto* d = std::get_if<double*>(&item); d && !std::isfinite(**d)) return NOT_FINITE;
    if (const auto* f = std::get_if<float*>(&item); f && !std::isfinite(**f)) return NOT_FINITE;
  }
  return 0;
}

int read_finite(std::string_view line, std::string_view format, std::initializer_list<fio::InItem> items,
                fio::FormatCache* cache) {
  return read_finite(line, format, std::span<const fio::InItem>(items.begin(), items.size()), cache);
}

int cut_last_line(std::string_view name) {
  // Binary mode counts raw '\n' bytes. `last` starts as '\n', so an empty file gives 0; "a\nb"
  // counts 1 line end and ends in 'b', giving 2.
  std::ifstream in{std::string(name), std::ios::binary};
  if (!in) return 0;
  int lines = 0;
  char last = '\n';
  for (std::istreambuf_iterator<char> c(in), end; c != end; ++c) {
    last = *c;
    if (last == '\n') ++lines;
  }
  return last == '\n' ? 0 : lines + 1;
}

}  // namespace tarvo

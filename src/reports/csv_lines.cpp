// The CSV line writers of the reference-point table, the IGES positions table and the magnet table.
#include "reports/csv_lines.h"

namespace tarvo {

int CSV_TAB(std::string_view line, std::string& csv) {
  // The old length of csv, restored by blank padding after the conversion.
  const std::size_t width = csv.size();
  csv.clear();
  // An empty or all-blank line leaves csv as blanks of the old length and returns 0.
  const std::size_t first = line.find_first_not_of(' ');
  if (first != std::string_view::npos) {
    const std::size_t last = line.find_last_not_of(' ');
    bool quoted = false;
    bool separator = false;
    // A pending separator is written only before a following character, so trailing blanks never
    // give a ";".
    auto put = [&](char c) {
      if (separator) csv += ';';
      separator = false;
      csv += c;
    };
    // Example: a "b c" 1.5 becomes a;b c;1,5, with blanks and dots inside the quotes kept.
    for (char c : line.substr(first, last + 1 - first)) {
      if (quoted) {
        if (c == '"') {
          quoted = false;
        } else {
          csv += c;
        }
        continue;
      }
      if (c == ' ') {
        separator = true;
      } else if (c == '"') {
        quoted = true;
        if (separator) csv += ';';
        separator = false;
      } else {
        put(c == '.' ? ',' : c);
      }
    }
  }
  const int n = static_cast<int>(csv.size());
  if (csv.size() < width) csv.resize(width, ' ');
  return n;
}

std::string csv_text_field(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  const std::string_view used = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  // Example: x;y becomes "x;y", and say "hi" becomes "say ""hi""".
  if (used.find_first_of(";\"") == std::string_view::npos) return std::string(used);
  std::string out = "\"";
  for (char c : used) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace tarvo

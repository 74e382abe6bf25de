// The tab warning and the read-error line of the readers of foreign text files.
#include "exchange/text_line_reports.h"

#include <algorithm>
#include <string>

#include "interp/output_path.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

int TABU(Program& p, std::string_view text) {
  const std::size_t tab = text.find('\t');
  if (tab == std::string_view::npos) return 0;
  const std::string_view used = used_part(text);
  if (used.size() < 100) {
    show_message(p, 348, {used, std::string_view()}, 1);
  } else {
    show_message(p, 348, {used.substr(0, 95), std::string_view(" ...")}, 1);
  }
  return static_cast<int>(tab) + 1;
}

void LESEFEHLER(Program& p, int line_number, std::string_view text, int used_length) {
  const auto n = static_cast<std::size_t>(std::clamp(used_length, 0, static_cast<int>(text.size())));
  std::string shown(text.substr(0, n));
  if (n > 78) shown = std::string(text.substr(0, 74)) + " ...";
  show_message(p, 356, {line_number, std::string_view(shown)}, 1);
}

}  // namespace tarvo

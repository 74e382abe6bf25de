// POLLYPLOT: an outline file drawn into the current plot. Lines beginning with "*" are comments;
// every other line holds a point, x in columns 1-10 and y in 11-20 (F10.5); a point with x = 0
// closes the polygon drawn since the last one. A line whose numbers cannot be read is reported and
// skipped.
#include <array>
#include <string>
#include <vector>

#include "exchange/text_line_reports.h"
#include "exchange/exchange_import.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

void POLLYPLOT(Program& p, std::string_view name) {
  auto& draw = p.IMPORT_STATE.readers.SPLOT_OUTLINE;
  if (!draw) {
    show_message(p, 1020, {std::string_view("SPLOT")}, 1);
    return;
  }
  constexpr int OUTLINE_UNIT = 73;
  fio::OpenOptions o;
  o.file = std::string(name);
  o.status = fio::FileStatus::Old;
  o.action = fio::Action::Read;
  if (p.units.open(OUTLINE_UNIT, o) != 0) {
    ERRMESS(p, 300);
    return;
  }
  std::vector<std::array<double, 2>> polygon;
  std::string line;
  int number = 0;
  while (p.units.read_record(OUTLINE_UNIT, line) == 0) {
    ++number;
    TABU(p, line);
    if (!line.empty() && line[0] == '*') continue;
    float x = 0, y = 0;
    if (fio::read_internal(std::string_view(line), "(2F10.5)", {&x, &y}) != 0) {
      LESEFEHLER(p, number, line, STBL(line));
      continue;
    }
    if (x == 0.0F) {
      draw(p, polygon);
      polygon.clear();
    } else {
      polygon.push_back({x, y});
    }
  }
  draw(p, polygon);
  p.units.close(OUTLINE_UNIT);
}

}  // namespace tarvo

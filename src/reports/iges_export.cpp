// The IGES export driver: until the floor-plan walk of the beam-line plots exists, the export and
// its reference-point list report plainly that they are not available; the table line writer is
// complete.
#include "reports/iges_export.h"

#include <string>

#include "interp/small_utilities.h"
#include "program/program.h"
#include "reports/csv_lines.h"

namespace tarvo {

int IGES(Program& p, int, int, int, int, int) {
  report_not_available(p, "IGES (floor-plan walk ELPIS)");
  return -1;
}

int IGES_REFP(Program& p, int, int) {
  report_not_available(p, "IGES_REFP (floor-plan walk ELPIS)");
  return -1;
}

void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit) {
  std::string full(line.substr(0, 150));
  full.resize(150, ' ');
  p.units.write_record(table_unit, full);
  std::string csv(150, ' ');
  const int n = CSV_TAB(full, csv);
  p.units.write_record(csv_unit, csv.substr(0, static_cast<std::size_t>(std::max(n, 0))));
}

}  // namespace tarvo

// The line writer of the IGES positions table and its CSV form.
#include "reports/iges_export.h"

#include <algorithm>
#include <string>

#include "program/program.h"
#include "reports/csv_lines.h"

namespace tarvo {

void TABCSV(Program& p, std::string_view line, int table_unit, int csv_unit) {
  std::string full(line.substr(0, 150));
  full.resize(150, ' ');
  p.units.write_record(table_unit, full);
  std::string csv(150, ' ');
  const int n = CSV_TAB(full, csv);
  p.units.write_record(csv_unit, csv.substr(0, static_cast<std::size_t>(std::max(n, 0))));
}

}  // namespace tarvo

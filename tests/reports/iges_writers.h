// The IGES export's writers handed to the export dispatcher, as the session's start-up installs
// them, for the tests that run the "I" export without the session.
#pragma once

#include <string_view>

#include "program/program.h"
#include "reports/iges_export.h"
#include "reports/reference_points.h"

namespace tarvo::testing {

inline void install_iges_writers(Program& p) {
  p.EXPORT_STATE.writers.IGES = [](Program& q, int unit, int ps_unit, int tab_unit, int csv_unit, int mode) {
    IGES(q, unit, ps_unit, tab_unit, csv_unit, mode);
  };
  p.EXPORT_STATE.writers.IGES_REFP = [](Program& q, int unit, int mode, std::string_view csv_name) {
    IGES_REFP(q, unit, mode, csv_name);
  };
}

}  // namespace tarvo::testing

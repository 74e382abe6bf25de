// The table of output cases that the differential test prints both with our formatter and with
// a gfortran program generated from the same table.
#pragma once

#include <string_view>
#include <vector>

#include "platform/fio/items.h"

namespace tarvo::fio::testing {

struct OutputCase {
  std::string_view format;       // a FORMAT text; empty for list-directed output
  std::vector<OutItem> values;   // the output list
};

const std::vector<OutputCase>& gfortran_output_cases();

}  // namespace tarvo::fio::testing

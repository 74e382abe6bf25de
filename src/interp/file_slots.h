// UNIT_TABLE: the program-wide list of named unit numbers, so that the code that writes to the
// protocol unit or the command-window unit and the file slot that opens that file agree.
#pragma once

#include <cstdint>

#include "common/one_based.h"

namespace tarvo {

// Entries of UNIT_TABLE by role.
enum UnitEntry : int {
  UNIT_COMMAND_WINDOW = 2,  // command-window output (6); the batch run redirects it
  UNIT_PROTOCOL = 3,        // protocol file (2); the batch run redirects it
  UNIT_OUTPUT_FILE = 4,     // general output file (7)
  UNIT_LIBRARY = 9,         // system library file (15)
  UNIT_INPUT_FILE = 13,     // general input file (1)
  UNIT_FIXI = 18,           // the "fixi.lis" listing (63; 65 after the first file-slot call)
};

// Unit number of the command window and of the run log.
inline constexpr int COMMAND_WINDOW_UNIT = 6;
inline constexpr int RUN_LOG_UNIT = 88;

struct UnitNumbers {
  OneBased<std::int32_t, 18> entry;
  UnitNumbers() {
    constexpr std::int32_t initial[18] = {5, 6, 2, 7, 20, 21, 22, 23, 15, 10, 11, 12, 1, 1, 1, 13, 14, 63};
    for (int k = 1; k <= 18; ++k) entry[k] = initial[k - 1];
  }
  std::int32_t operator[](int k) const { return entry[k]; }
};

}  // namespace tarvo

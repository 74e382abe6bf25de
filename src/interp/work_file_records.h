// The records and constants that interp/work_file.h works on, apart from its routines so that
// `Program` can hold them. The batch run's work file "tarvospr": a direct-access file of named text
// blocks, a directory record followed by data records chained into blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int WORK_FILE_NAMES = 255;
inline constexpr int WORK_RECORD_WORDS = 1024;  // record length in 4-byte words
inline constexpr int WORK_DATA_BYTES = 1022;    // data bytes of a data record after its 2-byte link

// The module's state for the whole run.
struct WorkFileState {
  std::int32_t WORK_UNIT = 0;      // unit of the connected work file; 0 when none
  std::int32_t entry_count = 0;    // directory slots in use, 0..255: data records 2..entry_count + 1
  OneBased<FixedText<4>, WORK_FILE_NAMES> names;  // block names; four blanks: a free slot
};

}  // namespace tarvo

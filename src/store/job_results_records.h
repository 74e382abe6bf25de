// The records and constants that store/job_results.h works on, apart from its routines so that
// `Program` can hold them. The end of a job (command FINI) and the job result file "jorabel" (file
// slot 6): unformatted sequential records, job group after job group, closed by one end mark (four
// words 999).
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

struct JobResultState {
  std::int32_t file_state = 0;   // 0 not opened, 1 open, −1 unusable for the rest of the run
  bool after_end_mark = false;   // the last record written or found is the end mark
  FixedText<4> case_tag;         // case tag of the job headers (set by the batch evaluation)
};

}  // namespace tarvo

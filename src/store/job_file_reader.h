// Reading back the job result file "jorabel" that FINI and /TRA write (store/job_results.h): one
// routine per record of a job group, each the mirror of its writer. A record whose length or
// values do not fit what it announces restores nothing and is reported as damaged, so that a
// damaged file never drives an index out of its table.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Result of a record read: the record was read and restored, the file ended, or the record was
// there but damaged (wrong length or values out of range) and nothing was restored.
enum class JobRead { Ok, End, Damaged };

struct JobGroupHeader {
  std::int32_t kind = 0;   // 1 full case, 3 TRANSPORT group, 4 point list, 999 end of the file; others: header only
  std::int32_t value = 0;  // output-control code of a case (the word count of a point list)
  bool flag = false;       // kinds 1 and 3: the matrix-slot record follows
  FixedText<4> key;        // job key (four blanks as the writer leaves it)
};

inline constexpr std::int32_t JOB_END_KIND = 999;
// Words of CALC_CONTROL and of the fit rows that the system record carries behind the 36 words of
// the system header (the writer's and the reader's one list).
inline constexpr int JOB_TAIL_WORDS = 24;

JobRead read_job_header(Program& p, int unit, JobGroupHeader& h);
// The external-matrix slots f..l (1 ≤ f, l ≤ 1000; l < f: no slot).
JobRead read_job_matrix_slots(Program& p, int unit);
// The job text (case title) and the five job switches.
JobRead read_job_text(Program& p, int unit);
// The system record: element table, beam, fit table, control words, acceptance, plot scales, design
// values, labels and device names.
JobRead read_job_system(Program& p, int unit);
// The point list: its count (0 .. the buffer's data words) and that many words of RESULT_BUFFER.
JobRead read_job_point_list(Program& p, int unit);

// The 24 words behind the system header: the last four codes of fit row 6, then 20 control words.
std::array<std::int32_t, JOB_TAIL_WORDS> pack_job_tail(const Program& p);
void unpack_job_tail(Program& p, const std::array<std::int32_t, JOB_TAIL_WORDS>& w);

}  // namespace tarvo

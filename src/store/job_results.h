// The end of a job (command FINI) and the job result file "jorabel" (file slot 6): unformatted
// sequential records, job group after job group, closed by one end mark (four words 999). The
// batch evaluation reads the file at the end of the run.
//
// Records of a job group (kinds 1 and 3): the header (int32 kind, int32 value, logical flag, text 4
// case tag); when the flag is set the matrix slots (int32 first, int32 last, 42 doubles per slot);
// the job text (text 72, five logicals); the system record: int32 element count; text 80 title;
// 36 doubles fit table (the twelve weights, the active and the other targets, twelve zeros); 12
// doubles targets (active, then other set); 5 doubles per element (its parameter slots); 86 doubles
// of the beam (start vector, beam matrix, the two emittances, the reference and the beam particle
// record, the space-charge factor, the charge state, the mass number); 4 int32 per element (its
// codes); 92 int32 (the 36 integers of the fit rows cut to 32, then the 36 words of the system
// header, then the last four fit-row integers and 20 control words, store/job_file_reader.h); 56
// bytes acceptance (six doubles, the flag word, a zero word); 2 doubles
// fringe integrals; 9 floats plot scales; text 8 result-buffer tag; 3 doubles design mass, charge
// and energy; text 16 per element label; text 16 per element device name; 1 double beam current.
// Kind 4 writes a point list: int32 n and n words of the record buffer.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"
#include "store/job_results_records.h"

namespace tarvo {

class Program;

// The job end of command FINI: the answer line becomes the job text, argument 1 the output code.
void FINI(Program& p);
// kind 1 job end, 3 job end of /TRA, 4 point list, 0 the end mark; any other kind the header alone.
void FINIOUT(Program& p, int kind, int value, bool flag);

}  // namespace tarvo

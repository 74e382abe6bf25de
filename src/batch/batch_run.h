// The batch run DAZUVOV at the end of the program: the jobs recorded by FINI and /TRA in the job
// file "jorabel" (file slot 6) are read back group by group, each restored into the program and
// evaluated into the listing "Fini.lis" (file slot 12, unit 73); the job file is deleted at the end.
#pragma once

#include "batch/batch_records.h"

namespace tarvo {

class Program;

void DAZUVOV(Program& p);

}  // namespace tarvo

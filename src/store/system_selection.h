// The selection of the current system from the system library, its renaming and the end of a job
// (SMALTA, SMALTA_SKIP, NJOB, FINI). The library issue builds them; until then each reports that it
// is not available and keeps the current system.
#pragma once

namespace tarvo {

class Program;

// Selects the first system (mode 0). Result 0 with RUN_MODE_WORD 1 a system is loaded or the
// current one stays, 2 a new system is to be defined, 3 the user declined; 1 the name is unknown
// (the reader is to ask for a name with SKIP's prompts); 2 a new system's title line is wanted.
int SMALTA(Program& p, int mode);
// Continues the selection after an answer: code 0 select JOB_NAME, 1 the name answer has been
// read, 2 the title line of a new system has been read. Results as SMALTA.
int SMALTA_SKIP(Program& p, int code);
// Renames the current system from argument 1's text and the answer line. Result 1 done; 2 the
// name was "LIST" or "STOP" (the arguments are asked again).
int NJOB(Program& p, int mode);
// Ends the current job: the answer line becomes the run comment, argument 1 the output code.
void FINI(Program& p);

}  // namespace tarvo

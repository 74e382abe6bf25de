// The fit's two listings: RECH_MESS turns a fit's status into one line, AVAR lists the fit
// variables with their coupled family members.
#pragma once

namespace tarvo {

class Program;

// Line of fit status `status` after n passes (texts 80, 75, 81, 82, 83). Returns 2 after a message
// for statuses 0, 3, 4; 1 for 1, 2; 0 (nothing printed) for any other status.
int RECH_MESS(Program& p, int n, int status);
// mode 1: the variable list in the command window (text 75 when there are no fit rows); mode 2:
// the list with the integrated fields in the protocol file when the protocol is on; other modes
// nothing.
void AVAR(Program& p, int mode);

}  // namespace tarvo

// The earlier build's MAD-X naming of elements: the keyword of a type code (GETKEYWORD), the
// identifier of an element (its label, or keyword or reference name with a four-digit number), the
// dipole identifier with a suffix, and the definition line of one element (WRMADDEFINITIONSTRING).
#pragma once

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The keyword of element k's type code, blank-padded to 20 characters; a type code outside the
// table (or an element number outside 1..20000) gives blanks after a message.
FixedText<20> GETKEYWORD(Program& p, int k);
FixedText<80> GETMADELEMENTIDENTIFIER(Program& p, int k);
// mode 0 "_BASE", 1 "_E1E2", 2 "_DIPEDGE" behind the label of a switched-on horizontal dipole.
FixedText<80> GETMADELEMENTIDENTIFIEREXT(Program& p, int k, int mode);
// Writes the definition line of element k on `unit`, or a message line for a type it has none for.
void WRMADDEFINITIONSTRING(Program& p, int unit, int k);

}  // namespace tarvo

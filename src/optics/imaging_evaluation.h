// Evaluations of the end of the beam line: ATYP and ATYP_PRINT (commands ATYP and BTYP) classify
// the last lens and the beam against the final drift section, plane by plane; AUFL computes the
// momentum resolution of the line from the beam ellipse and a test ray of dp/p = 0.001.
#pragma once

namespace tarvo {

class Program;

// The type letter of the lens before the final drift ("F", "D" or "*") with one flag per plane
// and the numbers behind them (text 135); nothing in single-particle mode, text 136 without a drift
// at the end.
void ATYP(Program& p);
// The same with the beam size at the start and at the end of the drift (text 137).
void ATYP_PRINT(Program& p);
// The momentum resolution of the horizontal plane, or of the vertical one when the line has no
// horizontal dispersion (texts 138, 139); text 140 when it has none. Leaves dimension, mode and
// start ray as it found them.
void AUFL(Program& p);

}  // namespace tarvo

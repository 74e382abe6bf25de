// The second- and third-order coefficient displays of the phase-space window: the T_ijk and
// U_ijkl squares of one output coordinate, drawn straight through the plot library (not recorded),
// and their mouse handling: a click pages or switches a coefficient off or on, a move shows its
// value in the read-out strip.
#pragma once

#include <span>

namespace tarvo {

class Program;

// The T_ijk display of COEFF_DISPLAY's t_page in the selected diagram; fills the square states.
void TIJK_MAL(Program& p);
// The U_ijkl display of COEFF_DISPLAY's u_page in the selected diagram.
void UIJKL_MAL(Program& p);
// A filled rectangle (lower left x, y, width w, height h) in the colours of attribute row `row`;
// fill is the fill mode (2 fill, 3 fill and outline).
void VIERECK(Program& p, float x, float y, float w, float h, int row, int fill);
// A left click in the phase-space window: handled = 1 when it fell into a coefficient diagram.
void PELL_TU_PICK(Program& p, int ignored, int& handled);
// A mouse move: the read-out strip shows the coefficient under the cursor.
void PELL_TU_LEGEND(Program& p, int ignored);
// The last graphics input lies in the rectangle x..x + w, y..y + h.
bool CURSOR_IN(const Program& p, float x, float y, float w, float h);

// The active (in force) and computed coefficient tables the displays show: slot 1 of the stored
// maps is what the line's transport element applies, slot 2 the values as computed.
double& t_active(Program& p, int n, int i);
double t_computed(const Program& p, int n, int i);
double& u_active(Program& p, int n, int i);
double u_computed(const Program& p, int n, int i);

}  // namespace tarvo

// Writing whole elements: DEFELE8 and DEFELE write one row from given values, INPELE collects a
// batch of new elements above the line and inserts it behind the end element in one move.
#pragma once

#include <array>
#include <string_view>

namespace tarvo {

class Program;

// Writes row i (1..20000) completely: label, coupling code, type, subtype, parameters 4..8, a
// blank device name (the link and the extended labels stay). Returns 0; 1 for a row outside the table.
int DEFELE8(Program& p, int i, std::string_view label, int code, int type, int subtype, double p4, double p5, double p6,
            double p7, double p8);
// As DEFELE8 from single-precision values (widened exactly); i = 0 appends behind the last element
// and makes it the end element. Returns 1, changing nothing, when the table is full.
int DEFELE(Program& p, int i, std::string_view label, int code, int type, int subtype, float p4, float p5, float p6,
           float p7, float p8);

// The values INPELE takes for one element: coupling code, type, subtype, parameters 4..7 and the
// field value (for graphics elements parameter 8; NO_VALUE when none is given).
using NewElement = std::array<double, 8>;

// mode > 0 offers an element for the batch; mode ≤ 0 ends the batch, which then is inserted behind
// the end element, clears the undo journal and runs the preparation pass. mode is set to 0 when the
// batch ends (also when the scratch room or the table runs out: that call's element is not stored).
void INPELE(Program& p, int& mode, std::string_view label, const NewElement& values);

}  // namespace tarvo

// GANS: the steerer names of the selected device row adapted to the gantry angle (one steerer name
// exchanged for another by the quadrant of the angle), and put back when the exchange is off.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// `row` is the selected device row (1..20); 0 or another row outside changes nothing.
void GANS(Program& p, int row, std::string_view gantry_label, std::string_view name_v, std::string_view name_h,
          bool exchange);

}  // namespace tarvo

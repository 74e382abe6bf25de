// The acceptance ellipse stored with the system (command KAKZ): three values per plane typed in or
// taken from the saved beam, or the floor position of the end element as target coordinates.
#pragma once

#include <array>

namespace tarvo {

class Program;

// values: the six arguments (NO_VALUE where not given). First value −1 / −2: the centre / exit of
// the end element as target coordinates; −3: the ellipse of the saved beam; otherwise the given
// values replace the stored ones.
void KAKZ(Program& p, const std::array<double, 6>& values);

}  // namespace tarvo

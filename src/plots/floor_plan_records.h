// The records and constants that plots/floor_plan.h works on, apart from its routines so that
// `Program` can hold them. The floor-plan walk of the beam-line plots as the element table uses it.
#pragma once

#include <array>

namespace tarvo {

class Program;

// ELEMENT_POSITION: the element-position record of the floor plan (only the start coordinates
// are declared so far; the plots issue adds the rest).
struct ElementPosition {
  std::array<double, 6> start{};  // floor position and direction at the start of the line; the pass zeroes them
};

}  // namespace tarvo

// PLOT_RANGE_SET: the acceptance of the two planes that the beam and acceptance commands define
// (KAKZ) and the acceptance plots and PLAK read. Only the acceptance fields are declared so far.
#pragma once

#include <array>

namespace tarvo {

struct PlotRangeSet {
  // x², slope and emittance of the horizontal and of the vertical acceptance, or the six coordinates
  // of a target point.
  std::array<double, 6> ACCEPTANCE_VALUES{};
  std::array<bool, 2> ACCEPTANCE_DEFINED{};  // an acceptance is defined in plane x, y
  bool TARGET_POINT_DEFINED = false;         // the values are a target point
  bool ACCEPTANCE_PRESENT = false;           // an acceptance is defined in at least one plane
};

}  // namespace tarvo

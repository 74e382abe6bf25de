// The records and constants that model/floor_plan.h works on, apart from its routines so that
// `Program` can hold them. The floor-plan walk of the beam-line plots as the element table uses it.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo {

class Program;

// ELEMENT_POSITION: the floor position of the element the walk passed last. Floor coordinates:
// X across the initial beam direction, Y up, Z along the initial beam direction; mm and radians.
// Angles: azimuth atan2(−w_X, w_Z), elevation atan2(w_Y, √(w_X² + w_Z²)), roll atan2(−x_Y, y_Y).
struct ElementPosition {
  std::array<double, 6> start{};  // start point X, Y, Z and start azimuth, elevation, roll; the pass zeroes them
  std::array<double, 3> entry{};  // entry point of the element (the exit point before it)
  double entry_azimuth = 0.0;     // PHEBER may shift it by a full turn so that exit − entry is the turn
  double entry_elevation = 0.0;
  double entry_roll = 0.0;
  std::array<double, 3> exit{};   // exit point (the frame origin)
  double exit_azimuth = 0.0;
  double exit_elevation = 0.0;
  double exit_roll = 0.0;
  std::array<double, 3> centre{};  // midpoint of a straight element, vertex of a bend, exit of a thin one
  // The running frame: rows X, Y, Z, each the components of the axes x, y, w and the origin.
  std::array<std::array<double, 4>, 3> FRAME{};
};

// What LOCUS keeps from call to call: the point selector of the last call and the type code of the
// last element its walk reached (a call without a walk tests that type).
struct LocusState {
  std::int32_t point = 0;
  std::int32_t type = 0;
};

// The turning centre (floor Z, X) and the cosine and sine of the angle of the last ELBOBO, which
// DREH uses.
struct LineExtentState {
  double z0 = 0.0;
  double x0 = 0.0;
  double c = 1.0;
  double s = 0.0;
};

}  // namespace tarvo

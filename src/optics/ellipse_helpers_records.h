// The records and constants that optics/ellipse_helpers.h works on, apart from its routines so that
// `Program` can hold them. Small routines around the start beam: ELSA and its entries install a
// start ellipse computed by the ring code (and put the previous one back), KOPPTEST tells whether
// the start beam is coupled, MKTEST keeps the structure of the cumulative matrix exact through an
// inversion, and ELFIT fits an ellipse through points around a centre.
#pragma once

#include <array>
#include <span>

namespace tarvo {

class Program;
struct Matrix6;

// What ELSA and MKTEST keep between their calls.
struct EllipseHelperState {
  std::array<double, 49> kept_beam{};  // BEAM_MATRIX before the last install, put back by ELSA(0, ...)
  bool structure = false;              // the matrix given to MKTEST(0) had no x–y coupling
};

}  // namespace tarvo

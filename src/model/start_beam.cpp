// EKEL and EKEL_START: the start beam from the entered ellipse values, emittances and start ray.
#include "model/start_beam.h"

#include <cmath>

#include "model/engine_messages.h"
#include "program/program.h"

namespace tarvo {

void EKEL(Program& p) {
  BeamState& b = p.BEAM_STATE;
  const double ex = b.horizontal_emittance;
  const double ey = b.vertical_emittance;
  // A plane with an emittance needs a width to divide by; without one the plane stays as it is.
  const bool bad_x = ex > 0.0 && b.S(1, 7) == 0.0;
  const bool bad_y = ey > 0.0 && b.S(3, 7) == 0.0;
  if (bad_x || bad_y) engine_message(p, EngineText::ZeroWidthPlane);
  const bool x = ex > 0.0 && !bad_x;
  const bool y = ey > 0.0 && !bad_y;
  if (x && y)
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) b.S(i, j) = 0.0;
  if (x) {
    b.S(1, 1) = b.S(1, 7);
    b.S(1, 2) = b.S(2, 1) = b.S(2, 7);
    b.S(2, 2) = (ex * ex * 1e-6 + b.S(2, 7) * b.S(2, 7)) / b.S(1, 7);
  }
  if (y) {
    b.S(3, 3) = b.S(3, 7);
    b.S(3, 4) = b.S(4, 3) = b.S(4, 7);
    b.S(4, 4) = (ey * ey * 1e-6 + b.S(4, 7) * b.S(4, 7)) / b.S(3, 7);
  }
  b.S(5, 5) = b.S(5, 7);
  b.S(6, 6) = b.S(6, 7);
  b.S(5, 6) = b.S(6, 5) = b.S(7, 7);
}

int EKEL_START(Program& p) {
  BeamState& b = p.BEAM_STATE;
  Matrix6& start = p.TRANSFER_MATRICES.START_BEAM;
  switch (p.CALC_CONTROL.CALCULATION_MODE) {
    case 1: {
      start = Matrix6{};
      for (int i = 1; i <= 6; ++i) start(i, 1) = b.S(7, i);
      if (p.CALC_CONTROL.PERIOD_FIRST <= 1) {  // no periodic ring: the dispersion follows the start ray
        b.dispersion_scale = 0.001;
        const double d = b.S(7, 6);
        for (int k = 1; k <= 5; ++k) b.start_dispersion[static_cast<std::size_t>(k - 1)] = d != 0.0 ? b.S(7, k) / d * 1000.0 : b.S(7, k);
      }
      return 0;
    }
    case 0: {
      for (int i = 1; i <= 6; ++i) {
        b.start_half_widths[static_cast<std::size_t>(i - 1)] = std::sqrt(std::fabs(b.S(i, i)));
        for (int j = 1; j <= 6; ++j) start(j, i) = b.S(j, i);
      }
      const double thousandth = static_cast<double>(0.001f);
      for (int i = 5; i <= 6; ++i)
        if (b.start_half_widths[static_cast<std::size_t>(i - 1)] == 0.0) b.start_half_widths[static_cast<std::size_t>(i - 1)] = thousandth;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace tarvo

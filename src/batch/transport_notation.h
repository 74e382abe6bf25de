// TRAUM: the entrance and exit beam matrices in the beam parameters of TRANSPORT's notation
// (half-widths in cm, half-divergences in mrad, correlations), listed side by side.
#pragma once

#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

// Computes the sixteen values into BATCH_STATE.transport_values and lists them when `unit` is the
// listing unit. A plane of zero width or divergence shows its correlation as 0 with a warning.
void TRAUM(Program& p, int unit, const Matrix6& entrance, const Matrix6& exit);

}  // namespace tarvo

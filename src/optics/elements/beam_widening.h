// Internal to the element handlers: the widening of the uncorrelated spreads of a beam matrix that
// straggling elements and degraders share.
#pragma once

#include "optics/transfer_matrices.h"

namespace tarvo {

// Adds `angle` to the uncorrelated angular width of both transverse planes and `momentum` to the
// uncorrelated momentum width (widths add linearly; the correlated parts stay). With
// `degenerate_rule` a longitudinal block without area takes the momentum spread squared.
void widen_beam(Matrix6& S, double angle, double momentum, bool degenerate_rule);

// The same with one rule for all three: the momentum width, too, widens its part uncorrelated with
// z (a block without z width has no correlated part).
void widen_beam_evenly(Matrix6& S, double angle, double momentum);

}  // namespace tarvo

// MATAN: the coupled eigen-analysis of the transverse part of a one-turn matrix, with the matched
// beam matrix for one emittance per eigen-mode.
#pragma once

#include <array>
#include <complex>

#include "optics/transfer_matrices.h"

namespace tarvo {

using ComplexVector4 = std::array<std::complex<double>, 4>;
// Complex 4×4 matrix, element (i, j) at 4·(j − 1) + (i − 1).
using ComplexMatrix4 = std::array<std::complex<double>, 16>;

// Eigenvalues `lambda` and eigenvectors `V` (column k belongs to lambda[k − 1]; a component that
// cannot be computed keeps its value on entry) of the 4×4 part of M, and the matched beam `Sigma`
// (rows and columns 1..4, the rest 0) for the emittances ea (the mode normalised on x) and eb
// (mm·mrad): σ11 = β·ε/1000 for an uncoupled plane.
void MATAN(const Matrix6& M, double ea, double eb, ComplexVector4& lambda, ComplexMatrix4& V, Matrix6& Sigma);

// The two eigen-modes of the transverse part of a one-turn matrix M that may couple the planes.
// A mode is stable when its two eigenvalues lie on the unit circle, apart from ±1; its phase
// advance μ is the argument of the eigenvalue whose eigenvector v turns the way the uncoupled
// plane's does (Im(v̄x·vx′) + Im(v̄y·vy′) > 0), so that an uncoupled matrix gives each plane's own
// μ (taken above π when its R12 is negative). Mode 0 is the one that lives mostly in x (the larger
// share of the mode's invariant, or of its amplitude for a mode that is not stable), mode 1 the
// other.
struct EigenModes {
  std::array<double, 2> mu{};    // phase advance per turn, rad, in [0, 2π)
  std::array<bool, 2> stable{};  // both eigenvalues of the mode have modulus 1
};
EigenModes eigen_modes(const Matrix6& M);

}  // namespace tarvo

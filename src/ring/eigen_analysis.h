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

}  // namespace tarvo

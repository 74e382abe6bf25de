// TRANSFER_MATRICES: the working 6x6 matrices of the matrix engine over the coordinates x, x', y,
// y', l, dp/p (positions and l in mm, slopes in rad, dp/p a fraction), stored column by column.
// Matrix6 is the 6x6 storage that every matrix routine of the optics engine works on.
#pragma once

#include <array>
#include <cstddef>

namespace tarvo {

// A 6x6 matrix of doubles, element (i, j) (row i, column j, both 1..6) at (i − 1) + 6·(j − 1).
struct Matrix6 {
  std::array<double, 36> a{};

  double& operator()(int i, int j) { return a[static_cast<std::size_t>((i - 1) + 6 * (j - 1))]; }
  double operator()(int i, int j) const { return a[static_cast<std::size_t>((i - 1) + 6 * (j - 1))]; }

  static Matrix6 identity() {
    Matrix6 m;
    for (int i = 1; i <= 6; ++i) m(i, i) = 1.0;
    return m;
  }
};

// The entries of a six-dimensional slice matrix whose planes stay apart that its products use,
// as slice_shape leaves them: the pairs (R(1,k), R(2,k)) for k = 1, 2, 6 and (R(3,k), R(4,k)) for
// k = 3, 4, then R(5,1), R(5,2), R(5,5), R(5,6) and R(6,6).
struct ApartSlice {
  alignas(16) std::array<double, 16> r{};
};

struct TransferMatrices {
  // Ellipse mode: the 6x6 beam matrix at the current position (S := R·S·Rᵀ per slice). Single
  // particle and cloud modes: the rays in its columns, the first ray in column 1.
  Matrix6 CURRENT_BEAM;
  // The start beam that EKEL_START loads: the 6x6 part of BEAM_MATRIX (ellipse mode), or the start
  // ray in column 1 and zeros elsewhere (single-particle mode).
  Matrix6 START_BEAM;
  // First-order matrix of the current slice: the identity of the run dimension at the loop head,
  // filled by the element handler.
  Matrix6 SLICE_MATRIX;
  // The entries of SLICE_MATRIX that the products use, when the common step found its planes apart.
  ApartSlice SLICE_ENTRIES;
  // Product of all slice matrices from the start element (or the frozen start) to the position reached.
  Matrix6 CUMULATIVE_MATRIX;
  // Work matrices of the engine (transposes and intermediate products); any stage may overwrite them.
  Matrix6 WORK_A;
  Matrix6 WORK_B;
  // The remaining values of the ten-matrix area: values of the fit engine.
  std::array<double, 144> FIT_VALUES{};
  // The fit value that the earlier layout kept inside the second work matrix; kept apart here so
  // that an engine run in dimension 6 cannot overwrite it (written by the fit's response data).
  double FIT_WORK_VALUE = 0.0;
};

}  // namespace tarvo

// EXTERNAL_MATRICES: 1000 stored maps of 6 rows and 7 columns (a first-order matrix and an offset
// column), row index fastest. External-matrix elements (type 12) apply the matrix whose number is
// their subtype; matrices 1..10 start as unit maps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvo {

inline constexpr int EXTERNAL_MATRIX_COUNT = 1000;

struct ExternalMatrices {
  std::array<double, EXTERNAL_MATRIX_COUNT * 42> values{};
  // Per matrix: −1 made by the period compression, 0 the record after the last one it made.
  std::array<std::int32_t, EXTERNAL_MATRIX_COUNT> in_use{};
  ExternalMatrices() {
    for (int m = 1; m <= 10; ++m)
      for (int i = 1; i <= 6; ++i) at(m, i, i) = 1.0;
  }
  // Element (i, j), i = 1..6, j = 1..7, of matrix m = 1..1000.
  double& at(int m, int i, int j) { return values[index(m, i, j)]; }
  double at(int m, int i, int j) const { return values[index(m, i, j)]; }

private:
  static std::size_t index(int m, int i, int j) {
    return static_cast<std::size_t>((i - 1) + 6 * (j - 1) + 42 * (m - 1));
  }
};

}  // namespace tarvo

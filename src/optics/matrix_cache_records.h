// The records and constants that optics/matrix_cache.h works on, apart from its routines so that
// `Program` can hold them. MATRIX_CACHE: the cumulative first-order matrix and offset column of the
// line after every element, so that a ray is carried from the line start to any element's exit by
// one product.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarvo {

class Program;

struct MatrixCache {
  std::int32_t cached_end = 0;  // end element for which the records were made; 0 = none
  // Record el (index el − 1), el = 1..cached_end: R(i, j) at (i − 1) + 6·(j − 1), j = 1..6, and the
  // offset column D(i) = X − R·S at (i − 1) + 36. Record 1 is never filled.
  std::vector<std::array<double, 42>> records;
};

}  // namespace tarvo

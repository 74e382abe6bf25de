// MATRIX_CACHE: the cumulative first-order matrix and offset column of the line after every
// element, so that a ray is carried from the line start to any element's exit by one product.
// MATROSE fills it with one resumable run of the engine; MATROSE_TRANS applies one record.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "optics/matrix_cache_records.h"

namespace tarvo {

class Program;

// Fills the cache for the end element of CALC_CONTROL. Returns 0 when filled; 1 when no storage
// was available or the run of the engine failed (the cache is then empty).
int MATROSE(Program& p);
// ray_out := R·ray_in + D of the record of `element` over the run dimension, the other coordinates
// copied; returns 0. Outside 2..cached end element the ray is copied and the result is 1.
int MATROSE_TRANS(Program& p, int element, const std::array<double, 6>& ray_in, std::array<double, 6>& ray_out);

}  // namespace tarvo

// FIT_CONSTRAINTS: the fit table of six rows. The preparation pass fills the variable of each row
// (its parameter slot and element); the fit engine adds the constraint codes, targets and weights.
#pragma once

#include <cstdint>

#include "common/one_based.h"

namespace tarvo {

inline constexpr int FIT_ROWS = 6;

struct FitRow {
  std::int32_t variable_slot = 0;     // parameter slot of ELEMENT_PARAMS that the fit varies (1 = parameter 5, ...)
  std::int32_t variable_element = 0;  // table index of the varied element
};

struct FitConstraints {
  OneBased<FitRow, FIT_ROWS> row;
};

}  // namespace tarvo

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
  std::int32_t CODE_I = 0, CODE_J = 0;              // constraint codes (i, j) of the active fit set
  std::int32_t OTHER_CODE_I = 0, OTHER_CODE_J = 0;  // constraint codes (i, j) of the other fit set
};

struct FitConstraints {
  OneBased<FitRow, FIT_ROWS> row;
  OneBased<double, FIT_ROWS> TARGET, OTHER_TARGET;  // target of row k in the active and in the other fit set
  OneBased<double, 2 * FIT_ROWS> WEIGHT;            // k = 1..6: weight of row k of the active set; k + 6: of the other set
};

}  // namespace tarvo

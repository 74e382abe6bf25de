// Runs of the matrix engine that the diagnostics take their matrices from: a run from the line
// start to an element, and the transfer between two elements with its offset column.
#pragma once

#include <array>

#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

struct Transfer {
  Matrix6 R;                  // cumulative first-order matrix of the run
  std::array<double, 6> c{};  // offset column: the output ray of a zero input ray
  std::array<double, 6> ray_in{};   // the trajectory entering the first element of the run
  std::array<double, 6> ray_out{};  // the trajectory leaving the last element
};

// The engine from element 1 to `to` in calculation mode `calc_mode` (dimension ≤ 0 keeps it,
// kind as MATRVB); every setting is put back afterwards.
Transfer run_from_start(Program& p, int to, int calc_mode = 0, int dimension = 0, int kind = 1);
// The engine from element `from` to `to`, entered by the trajectory that leaves element from − 1.
Transfer run_between(Program& p, int from, int to, int calc_mode = 0, int dimension = 0, int kind = 1);

}  // namespace tarvo

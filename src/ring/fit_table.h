// The fit definition's entry routines: FSTD enters constraints into the fit table (standard pairs,
// result quantities, matrix elements), FSTD_ROTATE rotates the six constraints, VSTD makes the
// next elements of a type fit variables by their codes, ELE_LISTE lists the candidates of its
// list mode.
#pragma once

namespace tarvo {

class Program;

// Enters constraint `code` at row 1 of the active set, moving the older constraints down:
// 1..10 a standard pair of rows (a and b the targets; 10: the tunes), 100..110 a result quantity
// (a the index, b the target), otherwise a matrix code ±(10·i + j) (a the target, b the weight).
// Returns 0 when entered; 1 when the code names no quantity the fit can evaluate (then nothing
// changes): code 0, −1..−9, a last digit 0, |i| > 6, |j| > 7, or a result index not a number.
int FSTD(Program& p, int code, double a, double b);
// Row 6's constraint to row 1, rows 1..5 one down.
void FSTD_ROTATE(Program& p);
// Hands out fit-variable codes to the next n elements of `type` (subtype `sub`, 0 any) found
// backwards from the end element (mode 0) or through the candidate list (other modes), grouped by
// n and `limit` (limit ≤ 0 clears their codes). `found` receives the last element given a code.
// Returns 1 when the candidates ran out (the search is over), else 0.
int VSTD(Program& p, int n, int limit, int type, int sub, int mode, int& found);
// Rebuilds the candidate list: the distinct elements from 2 to the end element in the order the
// beam passes them.
void ELE_LISTE(Program& p);

}  // namespace tarvo

// The product terms of the cumulative matrix that diagram kind 8 shows along the line: ARMAT
// gives a term's value, ARMATT writes its label into the title of diagram kind 8.
#pragma once

namespace tarvo {

class Program;

// Value of term k (0: the term selector of CALC_CONTROL): 1 → 2·R11·R12²·R16, 2 → R12, 3 → R34,
// any other → 0; R the cumulative matrix.
double ARMAT(const Program& p, int k);
// Writes the label of the selected term, padded to 32 characters, over characters 225..256 of
// text 46 of the current language.
void ARMATT(Program& p);

}  // namespace tarvo

// PELPUN: the particle sets that the ring calculations leave in the result buffer (fixed points,
// separatrices, tracked particles, grids), drawn into every phase-space window whose coordinates a
// set holds, as joined pairs, polylines or markers, each sequence cut where it passes a threshold.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// threshold: the abscissa a sequence must not pass (0: none); style −1 or less: frame only, 0 or
// above 4: the default of each set's kind, 1..4 that style.
void PELPUN(Program& p, std::string_view title, float threshold, int style);

// EXI: whether the point just plotted ends its sequence: its abscissa x passed the threshold, or
// its point index reached the cut index of the window (which it then lowers).
bool EXI(float threshold, float x, int point_index, int& cut_index);

}  // namespace tarvo

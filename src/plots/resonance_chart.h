// The resonance chart of the tune diagram: the resonance lines m·Qh + n·Qv = r of all orders up to
// the chart's limits, drawn or searched for the line nearest to a click, the label of that line,
// the preparation of the tune and isochronism windows and the working line of a tune scan.
#pragma once

#include <span>
#include <string>

#include "plots/resonance_chart_records.h"

namespace tarvo {

class Program;

// The chart's bounds: the label of a line shows each coefficient as one digit, so orders above 9
// cannot be told apart; more lines than MAX_RESONANCE_LINES only fill the display list.
inline constexpr int MAX_RESONANCE_ORDER = 9;
inline constexpr int MAX_RESONANCE_LINES = 20000;

// Whether the chart keeps to the bounds: both order limits at most MAX_RESONANCE_ORDER and at most
// MAX_RESONANCE_LINES lines inside the chart.
bool chart_fits(const ResonanceChart& chart);

// mode 1 draws the chart into the selected diagram; 2 starts a new search for the line nearest to
// the click in CLICK_STATE; any other mode searches on from the previous best. `first` is not read.
// Every mode rewrites the picture's command text and the status strip.
void RESOK(Program& p, int first, int mode);
// The best line of the last search: coefficients m, n, right-hand side r and its label
// ("Qh+2Qv=7."), blank-padded to `length` characters.
void RESOK_PICK(const Program& p, int& m, int& n, int& r, std::string& label, int length = 16);
// Windows 3 and 4 (earlier build: 1 and 2) become the tune diagram and the isochronism diagram.
void RESOK_PRAEP(Program& p);
// A polyline with point markers through count points (table(ix + stride·i), table(iy + stride·i)),
// i = 0..count−1, of a table indexed from 1, in diagram `diagram`.
void QDIA_PLOT(Program& p, int diagram, std::span<const double> table, int ix, int iy, int stride, int count);

// The diagrams of the tune diagram and of the isochronism diagram in this build.
int tune_diagram(const Program& p);
int isochronism_diagram(const Program& p);

}  // namespace tarvo

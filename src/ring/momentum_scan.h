// QDIA: the working line of a ring in the tune diagram: closed orbit and periodic solution at a
// row of momentum deviations, with the chromaticities as tune differences between neighbours.
#pragma once

#include <span>

namespace tarvo {

class Program;

// Scans n points dp0, dp0 + step, ... into the scan vector `W` (slot s at index s − 1): slots 1..3
// the row, 4..7 the periodic dispersion at the middle momentum, then per point a record of 11
// values (Qh, Qv, x, x', y, y', dp/p, γt, ξh, ξv, dz) from slot 8 on. Returns 0, or the number of
// the message that refuses a scan whose 27 + 11·n slots do not fit into W. The last slot written
// (7 + 11·n) is kept in the scan store.
// For n = 2 on a line compressed into matrices (states 1 and 2), the ring parameters' shortcut:
// only slots 16 and 17 become NO_VALUE, nothing is scanned.
int QDIA(Program& p, double dp0, double step, int n, std::span<double> W);
// The same scan without that shortcut, for the command, which scans two points like any row; a
// scan of at most two points computes the compaction coefficients at each point, as a longer one.
int momentum_scan(Program& p, double dp0, double step, int n, std::span<double> W);

// Number of points of the command's row from first to last in steps of `step`: the truncated
// quotient plus 1, at least 1 (one point for step 0 or a quotient that is not finite).
int scan_points(double first, double last, double step);

}  // namespace tarvo

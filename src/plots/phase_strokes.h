// The small stroke routines of the phase-space window, all recorded in the display list: the
// second-moment ellipse and the single particle, the marker line through a window, the time curve
// of function generator 1 and the steerer polygon of an alignment study.
#pragma once

namespace tarvo {

class Program;

// The ellipse of the second moments s11 (abscissa), s22 (ordinate) and s12 around (x0, y0) in |n|
// steps: n > 0 solid, n < 0 dashed, n = 0 or s11 ≤ 0 nothing.
void ELPLOT(Program& p, double x0, double y0, double s12, double s11, double s22, int n);
// A point marker at (x0 + dx, y0 + dy); the fifth argument is not read.
void EINPLOT(Program& p, double x0, double y0, double dx, double dy, int unused);
// A marker line through display-code window 1..4 (diagram window + 2): axis 1 vertical at abscissa
// `value`, axis 2 horizontal at ordinate `value`.
void ELL_STRICH(Program& p, int window, int axis, float value);
// The value of function generator 1 over t1..t2 (s) in 201 points, abscissa in ms (mode 1).
void FGENPLOT(Program& p, int mode, double t1, double t2);
// The closed polygon of the corner points of the plane ib / 2 (values ia and ib of each node).
void JUPELL(Program& p, int ia, int ib);

}  // namespace tarvo

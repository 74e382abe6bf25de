// The emittance figure of measured profile limits: a polygon in (position, angle) at the line
// entrance starts as a large square, is carried to a monitor, cut to the band of the measured
// limits there and carried back (EMMY); EMMY_G cuts both planes at a profile grid; EMMY_POLYGON
// fits an ellipse to the resulting figure. The polygons live in ACCEPTANCE_DATA.
#pragma once

namespace tarvo {

class Program;

// A new figure in both planes: the square ±1000 mm × ±1000 rad with 4 vertices. Returns 0.
int EMMY_RESET(Program& p);
// Cuts the plane of monitor `element` to the band lower..upper (mm) there. Returns 0, or 278
// unordered limits / element out of range, 279 no monitor, 280 node pool used up.
int EMMY(Program& p, int element, double lower, double upper);
// Cuts both planes at a grid to ± its measured widths (parameter 6). Returns 0 or the refusal.
int EMMY_G(Program& p, int element);
// Centre (mm, rad) and beam matrix (mm², mm·rad, rad²) of the ellipse fitted to the figure of
// `plane` (1 or 2) at the entrance. Returns 0, 128 bad plane, 281 fewer than 6 vertices.
int EMMY_POLYGON(Program& p, int plane, double& xm, double& ym, double& s12, double& s11, double& s22);

}  // namespace tarvo

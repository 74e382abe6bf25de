// The floor plan of the beam line (STRAPL): the line from above or from the side with a symbol
// for every element, the vacuum pipe, labels and the drawings of graphics elements, in diagram 4
// of the optics window; its element symbols, the circle arcs of the bends, the element labels and
// the plan's pen with a movable origin.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

inline constexpr double PLAN_NO_VALUE = 3.33e33;  // x of STRAPL: keep the stored options

// Draws the floor plan with start point (x, y), start azimuth phi (degrees), frame width xmax
// (negative: side view; 0: fitted to the line), half height ymax, quadrupole radius rqua
// (negative: marker mode) and pipe radius rpip. x = 3.33e33 redraws with the stored options.
void STRAPL(Program& p, double x, double y, double phi, double xmax, double ymax, double rqua, double rpip,
            std::string_view title);
// Label filter: 1 multipoles and monitors only, 2 quadrupoles and dipoles only, else all types.
void STRAPL_TYPES(Program& p, int mode);
// The entry of the command LABEL: no effect at all.
inline void STRAPL_NOOP(Program&, int, int) {}

// The element symbols (plot coordinates, mm).
void KASTEN(Program& p, float x, float ax1, float ax2, float y, float ay1, float ay2, float sx1, float sx2, float sy1,
            float sy2, int fill);
void QUERSTRICH(Program& p, float x, float y, float dx1, float dx2, float dy1, float dy2, int fill);
void QUADRUPOL(Program& p, int attr);
void V_DIPOL_PLOT(Program& p, int attr);
void H_DIPOL_PLOT(Program& p, int attr, double angle, double radius);
// Arc from (x1, y1) about (xc, yc) through `angle` radians (clockwise for positive); angle 0 takes
// the sweep to the ray through (x2, y2), dir 1 clockwise, −1 counter-clockwise.
void KRSEKT(Program& p, float x1, float y1, float xc, float yc, float x2, float y2, float angle, int dir);

// Element labels of the plan view and the plan's pen with an origin.
int LABELLO(Program& p, std::string_view text, int element, float dl, float dr);
int LABELLO_STYLE(Program& p, int element, int mode);
void LABELLO_SET(Program& p, double size, double a, double b, double c);
void GPLOT(Program& p, float x, float y, int ipen);
void GPLOT_ORIGIN(Program& p, float x0, float y0);

// The type-37 step of the walk: settings and drawings of a graphics element.
void graphics_element_step(Program& p);

}  // namespace tarvo

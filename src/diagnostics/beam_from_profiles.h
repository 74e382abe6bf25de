// The beam from measured profiles at grid stations (a monitor with its partner of the other
// plane): EMMY_2 finds the ellipse of the present emittance that reproduces the widths at two
// stations, EMMY_3 the ellipse and emittance from three, EMMY_P the start ray from the positions
// measured at two.
#pragma once

namespace tarvo {

class Program;

// Per plane 0 leaves it, 1 takes the solution nearer the present beam, 2 the other. Returns 0, 270,
// 278, 304 (emittance reduced), 1802 (the stations image point to point).
int EMMY_2(Program& p, int e1, int e2, int choice_x, int choice_y);
// Per plane 0 leaves it, 1 determines it. Returns 0, 270, 278, 319 (no emittance fits), 1802.
int EMMY_3(Program& p, int e1, int e2, int e3, int use_x, int use_y);
// The start ray through the measured positions (parameter 7) at two stations. Returns 0, 1 (an
// element is no monitor), 1803 (the transfer between or to the stations is singular).
int EMMY_P(Program& p, int e1, int e2);

}  // namespace tarvo

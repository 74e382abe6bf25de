// PUNGEN_WO: fills the start cloud (cloud 1) with particles laid out in phase space around the
// start ray and shaped by the start beam: on the reference, the ellipse outline or its
// parallelogram, uniform random fillings, a line through the centre, a ring on the x–y ellipse, a
// grid, or a momentum fan on the closed orbits; plane code 0 re-stamps the present cloud.
#pragma once

namespace tarvo {

class Program;

// seed: random start for distribution 2 (< 0 the program's seed, > 0 this value, 0 run on);
// count: particles; planes: 0 modify, 1234 or 123400 the transverse (and longitudinal) planes, ij
// the coordinate pair i, j; dist: distribution (last digit) and variant; param: the distribution's
// value (3: angle in degrees, 4: 1 start ellipse, 6: rows).
void PUNGEN_WO(Program& p, int seed, int count, int planes, int dist, double param);

}  // namespace tarvo

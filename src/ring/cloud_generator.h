// PUNGEN_WO: fills the start cloud (cloud 1) with particles laid out in phase space around the
// start ray and shaped by the start beam: on the reference, the ellipse outline or its
// parallelogram, uniform random fillings, a line through the centre, a ring on the x–y ellipse, a
// grid, or a momentum fan on the closed orbits; plane code 0 re-stamps the present cloud.
#pragma once

#include <array>
#include <vector>

namespace tarvo {

class Program;

// seed: random start for distribution 2 (< 0 the program's seed, > 0 this value, 0 run on);
// count: particles; planes: 0 modify, 1234 or 123400 the transverse (and longitudinal) planes, ij
// the coordinate pair i, j; dist: distribution (last digit) and variant; param: the distribution's
// value (3: angle in degrees, 4: 1 start ellipse, 6: rows).
void PUNGEN_WO(Program& p, int seed, int count, int planes, int dist, double param);

// The n offsets (x, x', y, y') from the start ray of a ring on the x–y ellipse: of the start beam
// (start), or of the beam at the end of the line carried back through the inverse of the line's
// first-order matrix (running the engine in ellipse mode when needed, the calculation mode put
// back). False when the ellipse has no width or the matrix no inverse.
bool xy_ring_offsets(Program& p, bool start, int n, std::vector<std::array<double, 4>>& offsets);

}  // namespace tarvo

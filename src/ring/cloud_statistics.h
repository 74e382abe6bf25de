// SCHWERSTAB of module WOLKEN: the centroid and the spread of a particle cloud.
#pragma once

namespace tarvo {

class Program;

// Makes cloud `cloud` (1..3; another number keeps the current one) the current cloud and writes
// the mean of each coordinate over the selected particles into record n + 1 and their sample
// standard deviation into record n + 2 (zeros when none, resp. fewer than two, are selected).
// selection 1: particles in the beam (status 0); 2: lost particles; any other value: all.
// Returns the cloud number.
int SCHWERSTAB(Program& p, int cloud, int selection);

}  // namespace tarvo

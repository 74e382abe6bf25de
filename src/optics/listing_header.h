// AKOP: the listing header, nine to fourteen lines that sum up the beam (emittances, particle,
// reference particle, fringe-field integrals, R(5,6) meaning, current) and the calculation settings
// (multipole order, dipole treatment, plot axis lengths, structure of the system).
#pragma once

namespace tarvo {

class Program;

void AKOP(Program& p);

}  // namespace tarvo

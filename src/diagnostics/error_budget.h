// The orbit error budget of a ring: JUFEL sums the kicks that dipole field errors and quadrupole
// position errors of given tolerances cause, weighted with β at the element centres, and turns
// them into closed-orbit amplitudes at the largest β and the effective emittance they need.
#pragma once

#include <array>

namespace tarvo {

class Program;

// Twelve results: 1..4 the tolerances (dB/B h, dx mm, dB/B v, dy mm), 5..8 horizontal amplitude of
// the dipole errors, of the quadrupole errors, total (mm), effective emittance (mm·mrad); 9..12 the
// same vertically. A plane whose tune is NO_VALUE, integer, or whose β or ε is 0 keeps NO_VALUE.
// A tolerance NO_VALUE counts as 0.
void JUFEL(Program& p, double dBBh, double dx, double dBBv, double dy, double Qh, double Qv, std::array<double, 12>& result);

}  // namespace tarvo

// Sinusoidal excitations of sextupoles along the line: the harmonic setting of the test tools
// (SEXPHAM). The pattern of a marker element applied by the preparation pass lives beside it.
#pragma once

namespace tarvo {

class Program;

// Sets every sextupole of kind ieb (1 normal, type 21; 2 skew, type 22; subtype 3) to the field
// A·sin(w·(s − s_ref) + phi + phi0) + A0, with w = azharm·2π / line length and s_ref the exit of
// element n + 1 (phases in radians). Records the changes for undo and prints a trace.
void SEXPHAM(Program& p, double A, double phi, double A0, double phi0, int n, int ieb, int azharm);

}  // namespace tarvo

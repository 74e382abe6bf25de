// Second- and third-order transfer coefficients of the line by finite differences: single rays
// from offset start rays are tracked through the full matrix engine, and the end coordinates of
// all sign combinations of the offsets are averaged. Coefficients are in the engine's units and
// in the symmetric form x_i = Σ R_im u_m + Σ T_imn u_m u_n + Σ U_imnp u_m u_n u_p.
#pragma once

namespace tarvo {

class Program;

// T_ijk, i in 1..6, j and k in 1..7 (7: dp/p with the closed orbit recomputed for each offset);
// anything else gives 0. The offsets are one start-beam half-width times the step factor of the
// coordinate. When `ok` is given it is set false when no coefficient could be computed (a half-width
// of 0, a closed orbit not found).
double TIJK(Program& p, int i, int j, int k, bool* ok = nullptr);
// U_ijjj (only j = k = l is computed; other combinations give 0). slot 0 takes T_ijj from TIJK, a
// slot 1..10 from the stored coefficients of HIGHER_ORDER.
double UIJKL(Program& p, int i, int j, int k, int l, int slot, bool* ok = nullptr);
// Position 1..21 of the index pair (a, b) in the pair table; 0 when it is not there.
int IL2(int a, int b);

}  // namespace tarvo

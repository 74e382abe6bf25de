// Second- and third-order transfer coefficients of the line, the Taylor coefficients of its map
// about the reference, by finite differences: single rays from offset start rays are tracked
// through the full matrix engine and the end coordinates of the sign combinations of the offsets
// are combined. The offsets are small steps of each coordinate's own (not the beam's), taken in
// two sizes whose differences Richardson's rule combines. Coefficients are in the engine's units;
// the second order in the symmetric form x_i = Σ R_im u_m + Σ T_imn u_m u_n (a mixed term counts
// half), the third order as the coefficient of each monomial.
#pragma once

#include <array>

namespace tarvo {

class Program;

// T_ijk, i in 1..6, j and k in 1..7 (7: dp/p with the closed orbit recomputed for each offset);
// anything else gives 0. The steps are the coordinate's own step times its step factor. When `ok`
// is given it is set false when no coefficient could be computed (a step factor of 0, a closed
// orbit not found).
double TIJK(Program& p, int i, int j, int k, bool* ok = nullptr);
// U_ijjj (only j = k = l is computed; other combinations give 0). slot 0 takes T_ijj from TIJK, a
// slot 1..10 from the stored coefficients of HIGHER_ORDER.
double UIJKL(Program& p, int i, int j, int k, int l, int slot, bool* ok = nullptr);
// The coefficients of the monomial u_j·u_k·u_l (j, k, l in 1..6, in any order) in the six end
// coordinates, the monomial counted once: x_i = ... + Σ over j ≤ k ≤ l of V_ijkl·u_j·u_k·u_l; for
// j = k = l this is U_ijjj. Indices outside give zeros.
std::array<double, 6> third_order_terms(Program& p, int j, int k, int l, bool* ok = nullptr);
// Position 1..21 of the index pair (a, b) in the pair table; 0 when it is not there.
int IL2(int a, int b);

}  // namespace tarvo

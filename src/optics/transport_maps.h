// The stored transport matrices of HIGHER_ORDER as transport matrix elements apply them: the
// first-order matrix of a slot for the cumulative matrix and the beam, and the ray transport
// through its first-, second- and third-order terms.
#pragma once

#include <array>

#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

// M := the first-order matrix of slot k (1..10) when the slot holds at least first order;
// otherwise M stays as it is.
void TRANSMAT(const Program& p, Matrix6& M, int k);
// X := R_k·X0 over all six coordinates when slot k holds at least first order; when moreover
// `order` > 2 and the slot holds second order, coordinates 1..5 gain Σ T_k(i, (a, b))·X0(a)·X0(b),
// doubled for a ≠ b (the earlier build: once); when `order` > 3 and the slot holds third order,
// coordinates 1..4 gain Σ U_k(i, (a, b, c))·X0(a)·X0(b)·X0(c), each triple once. An empty slot, or k
// outside 1..10, leaves X unchanged.
void TRANSTRA(const Program& p, std::array<double, 6>& X, int k, int order);
// D(i) := X1(i) − Σ_j R(i, j)·X0(j), i, j = 1..n (n ≤ 6): the offset column that completes the
// affine map X1 = R·X0 + D.
void M_SPALTE7(const std::array<double, 6>& X0, const Matrix6& R, const std::array<double, 6>& X1, int n,
               std::array<double, 6>& D);

}  // namespace tarvo

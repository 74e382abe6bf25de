// TRANSMAT and TRANSTRA: the stored transport matrices of HIGHER_ORDER.
#include "optics/transport_maps.h"

#include "program/program.h"

namespace tarvo {

void TRANSMAT(const Program& p, Matrix6& M, int k) {
  if (k < 1 || k > HIGHER_ORDER_SLOTS) return;
  // A slot below first order leaves M as it is.
  if (p.HIGHER_ORDER.SLOT_ORDER[static_cast<std::size_t>(k)] >= 1) M = p.HIGHER_ORDER.FIRST_ORDER[static_cast<std::size_t>(k)];
}

void TRANSTRA(const Program& p, std::array<double, 6>& X, int k, int order) {
  if (k < 1 || k > HIGHER_ORDER_SLOTS) return;
  const HigherOrder& h = p.HIGHER_ORDER;
  const int slot_order = h.SLOT_ORDER[static_cast<std::size_t>(k)];
  if (slot_order < 1) return;
  // X is overwritten in place, so every order must read the untouched input from this copy.
  const std::array<double, 6> X0 = X;
  const Matrix6& R = h.FIRST_ORDER[static_cast<std::size_t>(k)];
  for (int i = 1; i <= 6; ++i) {
    double s = 0.0;
    for (int j = 1; j <= 6; ++j) s += R(i, j) * X0[static_cast<std::size_t>(j - 1)];
    X[static_cast<std::size_t>(i - 1)] = s;
  }
  if (order <= 2 || slot_order < 2) return;
  // The earlier build adds each stored second-order coefficient once, mixed pairs included.
  const bool earlier = p.earlier_build();
  // Only coordinates 1..5 gain second order; dp/p stays linear.
  for (int i = 1; i <= 5; ++i) {
    double s = 0.0;
    for (int q = 1; q <= SECOND_ORDER_PAIRS; ++q) {
      const IndexPair pr = PAIR_TABLE[static_cast<std::size_t>(q - 1)];
      const double term = h.T(k, i, q) * X0[static_cast<std::size_t>(pr.j - 1)] * X0[static_cast<std::size_t>(pr.k - 1)];
      // The pair table holds each unordered pair once. For example, coefficient 0.5 with X0(1) = 2
      // and X0(2) = 3 gives 3, added as 6. A diagonal pair such as (1,1) adds 0.5·4 = 2 only once.
      s += (pr.j == pr.k || earlier) ? term : 2.0 * term;
    }
    X[static_cast<std::size_t>(i - 1)] += s;
  }
  // The third order, with an octupole order or more: each triple's monomial once.
  if (order < 4 || slot_order < 3) return;
  // Only coordinates 1..4 gain the third-order terms.
  for (int i = 1; i <= 4; ++i) {
    double s = 0.0;
    for (int q = 1; q <= THIRD_ORDER_TRIPLES; ++q) {
      const IndexTriple tr = TRIPLE_TABLE[static_cast<std::size_t>(q - 1)];
      s += h.U(k, i, q) * X0[static_cast<std::size_t>(tr.j - 1)] * X0[static_cast<std::size_t>(tr.k - 1)] *
           X0[static_cast<std::size_t>(tr.l - 1)];
    }
    X[static_cast<std::size_t>(i - 1)] += s;
  }
}

void M_SPALTE7(const std::array<double, 6>& X0, const Matrix6& R, const std::array<double, 6>& X1, int n,
               std::array<double, 6>& D) {
  // Only entries 1..n of D are written. For example, n = 2, R the identity, X0 = (1,2) and X1 =
  // (1.5,2) give D = (0.5,0).
  for (int i = 1; i <= n && i <= 6; ++i) {
    double s = X1[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= n && j <= 6; ++j) s -= R(i, j) * X0[static_cast<std::size_t>(j - 1)];
    D[static_cast<std::size_t>(i - 1)] = s;
  }
}

}  // namespace tarvo

// Matrix algebra of the optics engine: products written out for the two sizes, transposes,
// copies and the Gauss-Jordan inversion with complete pivoting.
#include "optics/matrix_algebra.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace tarvo {

namespace {

// Column j of C is the sum over k (in increasing order) of column k of A times B(k, j); the inner
// loop runs down a column, which the compiler turns into vector operations.
template <int N>
void product(Matrix6& C, const Matrix6& A, const Matrix6& B) {
  for (int j = 0; j < N; ++j) {
    double column[N] = {};
    for (int k = 0; k < N; ++k) {
      const double b = B.a[static_cast<std::size_t>(k + 6 * j)];
      for (int i = 0; i < N; ++i) column[i] += A.a[static_cast<std::size_t>(i + 6 * k)] * b;
    }
    for (int i = 0; i < N; ++i) C.a[static_cast<std::size_t>(i + 6 * j)] = column[i];
  }
}

}  // namespace

void GMULT(Matrix6& C, const Matrix6& A, const Matrix6& B, int n) {
  if (n == 4)
    product<4>(C, A, B);
  else
    product<6>(C, A, B);
}

void MATMAL(Matrix6& C, const Matrix6& A, const Matrix6& B, int size, int /*size2*/, int /*size3*/) {
  GMULT(C, A, B, size);
}

void MATMALU(Matrix6& C, const Matrix6& A, const Matrix6& B, int rows, int inner, int cols) {
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) {
      double s = 0.0;
      for (int k = 1; k <= inner; ++k) s += A(i, k) * B(k, j);
      C(i, j) = s;
    }
}

void MATMALT(Matrix6& C, const Matrix6& A, const Matrix6& B, int rows, int inner, int cols) {
  for (int j = 1; j <= cols; ++j)
    for (int i = 1; i <= rows; ++i) {
      double s = 0.0;
      for (int k = 1; k <= inner; ++k) s += A(i, k) * B(j, k);
      C(i, j) = s;
    }
}

void MATEQU(Matrix6& B, const Matrix6& A, int n, int m) {
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) B(i, j) = A(i, j);
}

void MATIDN(Matrix6& A, int n) {
  if (n == 6) {  // the whole matrix: one copy (the engine sets its slice matrix so at every element)
    static const Matrix6 identity = Matrix6::identity();
    A = identity;
    return;
  }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) A(i, j) = (i == j) ? 1.0 : 0.0;
}

void MATTRN(Matrix6& B, const Matrix6& A, int n, int m) {
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= n; ++i) B(i, j) = A(j, i);
}

void DMINV(std::span<double> A, int n, double& D, std::span<int> L, std::span<int> M) {
  auto a = [&](int i, int j) -> double& { return A[static_cast<std::size_t>((i - 1) + n * (j - 1))]; };
  D = 1.0;
  if (n <= 0) return;
  for (int k = 1; k <= n; ++k) {
    double big = a(k, k);
    int& lk = L[static_cast<std::size_t>(k - 1)];
    int& mk = M[static_cast<std::size_t>(k - 1)];
    lk = k;
    mk = k;
    for (int j = k; j <= n; ++j)
      for (int i = k; i <= n; ++i)
        if (std::fabs(big) < std::fabs(a(i, j))) {
          big = a(i, j);
          lk = i;
          mk = j;
        }
    if (lk > k)
      for (int c = 1; c <= n; ++c) {
        const double h = -a(k, c);
        a(k, c) = a(lk, c);
        a(lk, c) = h;
      }
    if (mk > k)
      for (int r = 1; r <= n; ++r) {
        const double h = -a(r, k);
        a(r, k) = a(r, mk);
        a(r, mk) = h;
      }
    if (big == 0.0) {
      D = 0.0;
      return;
    }
    for (int i = 1; i <= n; ++i)
      if (i != k) a(i, k) = a(i, k) / (-big);
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      for (int j = 1; j <= n; ++j)
        if (j != k) a(i, j) = a(i, k) * a(k, j) + a(i, j);
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) a(k, j) = a(k, j) / big;
    D = D * big;
    a(k, k) = 1.0 / big;
  }
  for (int k = n - 1; k >= 1; --k) {
    const int lk = L[static_cast<std::size_t>(k - 1)];
    const int mk = M[static_cast<std::size_t>(k - 1)];
    if (lk > k)
      for (int r = 1; r <= n; ++r) {
        const double h = a(r, k);
        a(r, k) = -a(r, lk);
        a(r, lk) = h;
      }
    if (mk > k)
      for (int c = 1; c <= n; ++c) {
        const double h = a(k, c);
        a(k, c) = -a(mk, c);
        a(mk, c) = h;
      }
  }
}

double invert_block(Matrix6& A, int n) {
  if (n < 1 || n > 6) return 0.0;
  std::array<double, 36> packed{};
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) packed[static_cast<std::size_t>((i - 1) + n * (j - 1))] = A(i, j);
  std::array<int, 6> L{}, M{};
  double D = 0.0;
  DMINV(std::span<double>(packed.data(), static_cast<std::size_t>(n * n)), n, D, L, M);
  if (D == 0.0) return 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) A(i, j) = packed[static_cast<std::size_t>((i - 1) + n * (j - 1))];
  return D;
}

namespace {

// The element matrices of a line without coupling (drifts, quadrupoles, dipoles, solenoid-free
// lines) keep the planes apart: x, x' mix only with each other and dp/p; y, y' only with each
// other; l takes x, x' and dp/p. The products below take a mask of the entries of R that may be
// other than zero (bit i + 6·k for R(i + 1, k + 1)) and leave the other terms out. A left-out term
// is 0·m = ±0, and adding ±0 to a sum that starts at +0 never changes it (such a sum is never −0),
// so for finite entries the result is the dense product to the last bit, summed in the same order.
constexpr std::uint64_t bit(int i, int k) { return std::uint64_t{1} << (i + 6 * k); }

constexpr std::uint64_t DENSE = (std::uint64_t{1} << 36) - 1;
constexpr std::uint64_t PLANES_APART =
    bit(0, 0) | bit(1, 0) | bit(4, 0) | bit(0, 1) | bit(1, 1) | bit(4, 1) |  // x, x' → x, x', l
    bit(2, 2) | bit(3, 2) | bit(2, 3) | bit(3, 3) |                          // y, y' → y, y'
    bit(4, 4) |                                                              // l → l
    bit(0, 5) | bit(1, 5) | bit(4, 5) | bit(5, 5);                           // dp/p → x, x', l, dp/p

// True when every entry of the leading N x N block of R outside `mask` is zero.
template <int N, std::uint64_t Mask>
bool fits(const Matrix6& R) {
  bool zero = true;
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i)
      if (!(Mask & bit(i, k))) zero &= R.a[static_cast<std::size_t>(i + 6 * k)] == 0.0;
  return zero;
}

// M := R·M, column by column: entry i of column j sums R(i, k)·M(k, j) over k in increasing order.
template <int N, std::uint64_t Mask>
void left_in_place(Matrix6& M, const Matrix6& R) {
#pragma GCC unroll 6
  for (int j = 0; j < N; ++j) {
    double column[N] = {};
#pragma GCC unroll 6
    for (int k = 0; k < N; ++k) {
      const double m = M.a[static_cast<std::size_t>(k + 6 * j)];
#pragma GCC unroll 6
      for (int i = 0; i < N; ++i)
        if (Mask & bit(i, k)) column[i] += R.a[static_cast<std::size_t>(i + 6 * k)] * m;
    }
    for (int i = 0; i < N; ++i) M.a[static_cast<std::size_t>(i + 6 * j)] = column[i];
  }
}

template <int N, std::uint64_t Mask>
void symmetric_in_place(Matrix6& S, const Matrix6& R) {
  left_in_place<N, Mask>(S, R);  // S now holds R·S
  double out[N][N];
#pragma GCC unroll 6
  for (int i = 0; i < N; ++i)
#pragma GCC unroll 6
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
#pragma GCC unroll 6
      for (int k = 0; k < N; ++k)
        if (Mask & bit(j, k)) s += S.a[static_cast<std::size_t>(i + 6 * k)] * R.a[static_cast<std::size_t>(j + 6 * k)];
      out[i][j] = out[j][i] = s;
    }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) S.a[static_cast<std::size_t>(i + 6 * j)] = out[i][j];
}

template <int N>
void transform_symmetric_n(Matrix6& S, const Matrix6& R) {
  if (fits<N, PLANES_APART>(R))
    symmetric_in_place<N, PLANES_APART>(S, R);
  else
    symmetric_in_place<N, DENSE>(S, R);
}

template <int N>
void multiply_left_n(Matrix6& M, const Matrix6& R) {
  if (fits<N, PLANES_APART>(R))
    left_in_place<N, PLANES_APART>(M, R);
  else
    left_in_place<N, DENSE>(M, R);
}

}  // namespace

void transform_symmetric(Matrix6& S, const Matrix6& R, int n) {
  if (n == 4)
    transform_symmetric_n<4>(S, R);
  else
    transform_symmetric_n<6>(S, R);
}

void multiply_left(Matrix6& M, const Matrix6& R, int n) {
  if (n == 4)
    multiply_left_n<4>(M, R);
  else
    multiply_left_n<6>(M, R);
}

}  // namespace tarvo

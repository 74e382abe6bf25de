// Matrix algebra of the optics engine: products written out for the two sizes, transposes,
// copies and the Gauss-Jordan inversion with complete pivoting.
#include "optics/matrix_algebra.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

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
  if (n == 6) {  // the whole matrix in plain stores (the engine sets its slice matrix so at every element)
#pragma GCC unroll 36
    for (int k = 0; k < 36; ++k) A.a[static_cast<std::size_t>(k)] = k % 7 == 0 ? 1.0 : 0.0;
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
// other; l takes x, x' and dp/p. A matrix that such slices carry from a start without coupling
// (the cumulative matrix, the beam matrix) stays decoupled: x, x', l, dp/p on one side, y, y' on
// the other. The products below take a mask of the entries of R that may be other than zero and
// one of the entries of M that may be other than zero (bit i + 6·k for entry (i + 1, k + 1)) and
// leave out every term with a factor outside its mask. A left-out term is 0·m = ±0 (m finite),
// and adding ±0 to a sum that starts at +0 never changes it (such a sum is never −0), so the
// result is the dense product to the last bit, summed in the same order.
constexpr std::uint64_t bit(int i, int k) { return std::uint64_t{1} << (i + 6 * k); }

constexpr std::uint64_t DENSE = (std::uint64_t{1} << 36) - 1;
constexpr std::uint64_t PLANES_APART =
    bit(0, 0) | bit(1, 0) | bit(4, 0) | bit(0, 1) | bit(1, 1) | bit(4, 1) |  // x, x' → x, x', l
    bit(2, 2) | bit(3, 2) | bit(2, 3) | bit(3, 3) |                          // y, y' → y, y'
    bit(4, 4) |                                                              // l → l
    bit(0, 5) | bit(1, 5) | bit(4, 5) | bit(5, 5);                           // dp/p → x, x', l, dp/p

constexpr std::uint64_t block(std::initializer_list<int> set) {
  std::uint64_t m = 0;
  for (int i : set)
    for (int k : set) m |= bit(i, k);
  return m;
}
constexpr std::uint64_t DECOUPLED = block({0, 1, 4, 5}) | block({2, 3});

// The checks below look at the bits of the entries, so that they take no branch per entry.
std::uint64_t bits(const Matrix6& M, int i, int k) {
  return std::bit_cast<std::uint64_t>(M.a[static_cast<std::size_t>(i + 6 * k)]);
}

constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
constexpr std::uint64_t EXPONENT = std::uint64_t{0x7FF} << 52;

// True when every entry of the leading N x N block of M outside `Mask` is zero (+0 or −0).
template <int N, std::uint64_t Mask>
bool fits(const Matrix6& M) {
  std::uint64_t any = 0;
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i)
      if (!(Mask & bit(i, k))) any |= bits(M, i, k);
  return (any & ~SIGN) == 0;
}

// True when the entries of the leading N x N block of R inside `Mask` are finite: a term left out
// for a zero in M is then a zero, as the dense sum has it, and no ∞·0. An exponent field of all
// ones (∞, NaN) carries into the sign bit when one is added to it.
template <int N, std::uint64_t Mask>
bool finite_in(const Matrix6& R) {
  std::uint64_t carry = 0;
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < N; ++i)
      if (Mask & bit(i, k)) carry |= (bits(R, i, k) & EXPONENT) + (std::uint64_t{1} << 52);
  return (carry & SIGN) == 0;
}

// Out := R·M, column by column: entry i of column j sums R(i, k)·M(k, j) over k in increasing
// order. Out may be M.
template <int N, std::uint64_t RMask, std::uint64_t MMask>
void left_product(Matrix6& Out, const Matrix6& R, const Matrix6& M) {
#pragma GCC unroll 6
  for (int j = 0; j < N; ++j) {
    double column[N] = {};
#pragma GCC unroll 6
    for (int k = 0; k < N; ++k) {
      if (!(MMask & bit(k, j))) continue;
      const double m = M.a[static_cast<std::size_t>(k + 6 * j)];
#pragma GCC unroll 6
      for (int i = 0; i < N; ++i)
        if (RMask & bit(i, k)) column[i] += R.a[static_cast<std::size_t>(i + 6 * k)] * m;
    }
    for (int i = 0; i < N; ++i) Out.a[static_cast<std::size_t>(i + 6 * j)] = column[i];
  }
}

// S := R·S·Rᵀ for a symmetric S: T := R·S, then T·Rᵀ formed once per pair below the diagonal and
// mirrored. T has the zeros of S where R keeps the planes apart and S is decoupled.
template <int N, std::uint64_t RMask, std::uint64_t SMask>
void symmetric_in_place(Matrix6& S, const Matrix6& R) {
  Matrix6 T;
  left_product<N, RMask, SMask>(T, R, S);
#pragma GCC unroll 6
  for (int j = 0; j < N; ++j)
#pragma GCC unroll 6
    for (int i = j; i < N; ++i) {
      double s = 0.0;
      if (SMask & bit(i, j)) {
#pragma GCC unroll 6
        for (int k = 0; k < N; ++k)
          if ((RMask & bit(j, k)) && (SMask & bit(i, k)))
            s += T.a[static_cast<std::size_t>(i + 6 * k)] * R.a[static_cast<std::size_t>(j + 6 * k)];
      }
      S.a[static_cast<std::size_t>(i + 6 * j)] = S.a[static_cast<std::size_t>(j + 6 * i)] = s;
    }
}

template <int N>
SliceShape shape_n(const Matrix6& R) {
  if (!fits<N, PLANES_APART>(R)) return SliceShape::Dense;
  return finite_in<N, PLANES_APART>(R) ? SliceShape::PlanesApartFinite : SliceShape::PlanesApart;
}

template <int N>
void transform_symmetric_n(Matrix6& S, const Matrix6& R, SliceShape shape) {
  if (shape == SliceShape::Dense) return symmetric_in_place<N, DENSE, DENSE>(S, R);
  if (shape == SliceShape::PlanesApartFinite && fits<N, DECOUPLED>(S))
    return symmetric_in_place<N, PLANES_APART, DECOUPLED>(S, R);
  symmetric_in_place<N, PLANES_APART, DENSE>(S, R);
}

template <int N>
void multiply_left_n(Matrix6& M, const Matrix6& R, SliceShape shape) {
  if (shape == SliceShape::Dense) return left_product<N, DENSE, DENSE>(M, R, M);
  if (shape == SliceShape::PlanesApartFinite && fits<N, DECOUPLED>(M))
    return left_product<N, PLANES_APART, DECOUPLED>(M, R, M);
  left_product<N, PLANES_APART, DENSE>(M, R, M);
}

// x := R·x with the terms of the zeros of R left out: each entry sums R(i, k)·x(k) over k in
// increasing order from +0.
template <int N, std::uint64_t RMask>
void vector_product(std::array<double, 6>& x, const Matrix6& R, const double (&v)[6]) {
  double y[N] = {};
#pragma GCC unroll 6
  for (int k = 0; k < N; ++k)
#pragma GCC unroll 6
    for (int i = 0; i < N; ++i)
      if (RMask & bit(i, k)) y[i] += R.a[static_cast<std::size_t>(i + 6 * k)] * v[k];
  for (int i = 0; i < N; ++i) x[static_cast<std::size_t>(i)] = y[i];
}

}  // namespace

SliceShape slice_shape(const Matrix6& R, int n) { return n == 4 ? shape_n<4>(R) : shape_n<6>(R); }

void transform_symmetric(Matrix6& S, const Matrix6& R, int n, SliceShape shape) {
  if (n == 4)
    transform_symmetric_n<4>(S, R, shape);
  else
    transform_symmetric_n<6>(S, R, shape);
}

void transform_symmetric(Matrix6& S, const Matrix6& R, int n) { transform_symmetric(S, R, n, slice_shape(R, n)); }

void multiply_left(Matrix6& M, const Matrix6& R, int n, SliceShape shape) {
  if (n == 4)
    multiply_left_n<4>(M, R, shape);
  else
    multiply_left_n<6>(M, R, shape);
}

void multiply_left(Matrix6& M, const Matrix6& R, int n) { multiply_left(M, R, n, slice_shape(R, n)); }

bool transport_ray(std::array<double, 6>& x, const Matrix6& R, int n, SliceShape shape) {
  if (shape != SliceShape::PlanesApartFinite) return false;
  // Every term left out is 0·x(k) = ±0 only for a finite x(k). The entries are read one at a
  // time: they are often just written one by one, and a load of two would wait for both stores.
  double v[6];
  for (int k = 0; k < n; ++k) {
    v[k] = x[static_cast<std::size_t>(k)];
    if (!std::isfinite(v[k])) return false;
  }
  if (n == 4)
    vector_product<4, PLANES_APART>(x, R, v);
  else
    vector_product<6, PLANES_APART>(x, R, v);
  return true;
}

}  // namespace tarvo

// Matrix algebra of the optics engine: products written out for the two sizes, transposes,
// copies and the Gauss-Jordan inversion with complete pivoting.
#include "optics/matrix_algebra.h"

#include <array>
#include <cassert>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Slices whose planes stay apart (shape PlanesApartFinite) on a decoupled matrix in six
// dimensions, the engine's common step, written out: each entry is the same sum as left_product,
// symmetric_in_place and vector_product form for the masks PLANES_APART and DECOUPLED (over k in
// increasing order from +0, the terms of the zeros left out), so the results are the same to the
// last bit. Two entries are formed side by side in the two lanes of a Pair where both take the
// same operations in the same order.
using Pair = double __attribute__((vector_size(16)));

Pair both(double a) { return Pair{a, a}; }

void store_pair(Matrix6& M, int i, int j, Pair v) {
  std::memcpy(&M.a[static_cast<std::size_t>(i + 6 * j)], &v, sizeof v);
}

// The entries of a slice that PLANES_APART leaves (ApartSlice) as the products use them.
struct ApartEntries {
  double r11, r12, r16, r21, r22, r26;  // x, x' from x, x', dp/p
  double r33, r34, r43, r44;            // y, y' from y, y'
  double r51, r52, r55, r56, r66;       // l from x, x', l, dp/p; dp/p from dp/p
  Pair c1, c2, c6;                      // columns 1, 2, 6 over x, x': (r11, r21), (r12, r22), (r16, r26)
  Pair d3, d4;                          // columns 3, 4 over y, y': (r33, r43), (r34, r44)
};

Pair slice_pair(const ApartSlice& s, int k) {
  Pair v;
  std::memcpy(&v, &s.r[static_cast<std::size_t>(k)], sizeof v);
  return v;
}

ApartEntries apart_entries(const ApartSlice& s) {
  const Pair c1 = slice_pair(s, 0), c2 = slice_pair(s, 2), c6 = slice_pair(s, 4);
  const Pair d3 = slice_pair(s, 6), d4 = slice_pair(s, 8);
  return {c1[0], c2[0], c6[0], c1[1], c2[1], c6[1], d3[0], d4[0], d3[1], d4[1],
          s.r[10], s.r[11], s.r[12], s.r[13], s.r[14], c1, c2, c6, d3, d4};
}

// R's entries into `apart`, each read on its own. The engine writes a slice matrix entry by entry
// just before the products read it; a read of two neighbouring entries at once would wait until
// both writes have reached the cache, which costs more than the products. The pairs are written
// as pairs, so that the products read them back at once.
double entry(const Matrix6& R, int i, int k) {
  return static_cast<const volatile double&>(R.a[static_cast<std::size_t>(i + 6 * k)]);
}

// Returns true when the entries are finite: a − a is 0 for a finite a and NaN otherwise.
bool read_apart(const Matrix6& R, ApartSlice& apart) {
  Pair test{};
  auto put = [&](int k, double a, double b) {
    const Pair v{a, b};
    test += v - v;
    std::memcpy(&apart.r[static_cast<std::size_t>(k)], &v, sizeof v);
  };
  put(0, entry(R, 0, 0), entry(R, 1, 0));
  put(2, entry(R, 0, 1), entry(R, 1, 1));
  put(4, entry(R, 0, 5), entry(R, 1, 5));
  put(6, entry(R, 2, 2), entry(R, 3, 2));
  put(8, entry(R, 2, 3), entry(R, 3, 3));
  put(10, entry(R, 4, 0), entry(R, 4, 1));
  put(12, entry(R, 4, 4), entry(R, 4, 5));
  const double r66 = entry(R, 5, 5);
  apart.r[14] = r66;
  return test[0] + test[1] + (r66 - r66) == 0.0;
}

// R applied to a vector v of the x group (x, x', l, dp/p): x and x' as a pair, l and dp/p alone.
struct XGroup {
  Pair x;           // x, x'
  double l, dp;
};
inline XGroup apply_x(const ApartEntries& r, double v1, double v2, double v5, double v6) {
  return {((both(0.0) + r.c1 * both(v1)) + r.c2 * both(v2)) + r.c6 * both(v6),
          (((0.0 + r.r51 * v1) + r.r52 * v2) + r.r55 * v5) + r.r56 * v6, 0.0 + r.r66 * v6};
}
// R applied to (y, y').
inline Pair apply_y(const ApartEntries& r, double v3, double v4) {
  return (both(0.0) + r.d3 * both(v3)) + r.d4 * both(v4);
}

constexpr std::array<int, 4> X_GROUP = {0, 1, 4, 5};

// left_product<6, PLANES_APART, DECOUPLED>: M := R·M for a decoupled M.
void left_apart(Matrix6& M, const ApartEntries& r) {
  const Pair zero{};
  // M's entries are read one at a time: other steps (a drift of a bare run) change it entry by entry.
  for (const int j : X_GROUP) {
    const XGroup c = apply_x(r, M(1, j + 1), M(2, j + 1), M(5, j + 1), M(6, j + 1));
    store_pair(M, 0, j, c.x);
    store_pair(M, 2, j, zero);
    store_pair(M, 4, j, Pair{c.l, c.dp});
  }
  for (const int j : {2, 3}) {
    const Pair y = apply_y(r, M(3, j + 1), M(4, j + 1));
    store_pair(M, 0, j, zero);
    store_pair(M, 2, j, y);
    store_pair(M, 4, j, zero);
  }
}

// symmetric_in_place<6, PLANES_APART, DECOUPLED>: T := R·S, then S(i, j) for j ≤ i the sum over k
// of T(i, k)·R(j, k), column j of the result being the columns of T weighted by row j of R;
// the entries above the diagonal are their mirror images.
void symmetric_apart(Matrix6& S, const ApartEntries& r) {
  // Columns 1, 2, 5, 6 of T: rows x, x' as a pair, rows l and dp/p as a pair.
  Pair top[4], low[4];
  for (int c = 0; c < 4; ++c) {
    const int k = X_GROUP[static_cast<std::size_t>(c)];
    const XGroup t = apply_x(r, S(1, k + 1), S(2, k + 1), S(5, k + 1), S(6, k + 1));
    top[c] = t.x;
    low[c] = Pair{t.l, t.dp};
  }
  // Column j of the result below the diagonal, rows x, x' and rows l, dp/p.
  auto row_of_r = [&](const Pair* t, double a1, double a2, double a6) {
    return ((both(0.0) + t[0] * both(a1)) + t[1] * both(a2)) + t[3] * both(a6);
  };
  const Pair x1 = row_of_r(top, r.r11, r.r12, r.r16);  // S11, S21
  const Pair l1 = row_of_r(low, r.r11, r.r12, r.r16);  // S51, S61
  const Pair x2 = row_of_r(top, r.r21, r.r22, r.r26);  // (S12 above the diagonal), S22
  const Pair l2 = row_of_r(low, r.r21, r.r22, r.r26);  // S52, S62
  const Pair l5 = (((both(0.0) + low[0] * both(r.r51)) + low[1] * both(r.r52)) + low[2] * both(r.r55)) +
                  low[3] * both(r.r56);             // S55, S65
  const double s66 = 0.0 + low[3][1] * r.r66;
  const Pair zero{};
  store_pair(S, 0, 0, x1);
  store_pair(S, 2, 0, zero);
  store_pair(S, 4, 0, l1);
  store_pair(S, 0, 1, Pair{x1[1], x2[1]});
  store_pair(S, 2, 1, zero);
  store_pair(S, 4, 1, l2);
  store_pair(S, 0, 4, Pair{l1[0], l2[0]});
  store_pair(S, 2, 4, zero);
  store_pair(S, 4, 4, l5);
  store_pair(S, 0, 5, Pair{l1[1], l2[1]});
  store_pair(S, 2, 5, zero);
  store_pair(S, 4, 5, Pair{l5[1], s66});
  // y, y'.
  const Pair t3 = apply_y(r, S(3, 3), S(4, 3)), t4 = apply_y(r, S(3, 4), S(4, 4));
  const Pair y3 = (both(0.0) + t3 * both(r.r33)) + t4 * both(r.r34);  // S33, S43
  const double s44 = (0.0 + t3[1] * r.r43) + t4[1] * r.r44;
  for (const int j : {2, 3}) {
    store_pair(S, 0, j, zero);
    store_pair(S, 4, j, zero);
  }
  store_pair(S, 2, 2, y3);
  store_pair(S, 2, 3, Pair{y3[1], s44});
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

SliceShape apart_shape(const Matrix6& R, ApartSlice& apart) {
  assert((fits<6, PLANES_APART>(R)));
  return read_apart(R, apart) ? SliceShape::PlanesApartFinite : SliceShape::PlanesApart;
}

SliceShape slice_shape(const Matrix6& R, int n, ApartSlice& apart) {
  if (n == 4) return shape_n<4>(R);
  const SliceShape shape = shape_n<6>(R);
  if (shape == SliceShape::PlanesApartFinite) read_apart(R, apart);
  return shape;
}

void multiply_left(Matrix6& M, const Matrix6& R, const ApartSlice& apart) {
  if (!fits<6, DECOUPLED>(M)) return left_product<6, PLANES_APART, DENSE>(M, R, M);
  left_apart(M, apart_entries(apart));
}

void transform_symmetric(Matrix6& S, const Matrix6& R, const ApartSlice& apart) {
  if (!fits<6, DECOUPLED>(S)) return symmetric_in_place<6, PLANES_APART, DENSE>(S, R);
  symmetric_apart(S, apart_entries(apart));
}

bool transport_ray(std::array<double, 6>& x, const ApartSlice& apart) {
  // Every term left out is 0·x(k) = ±0 only for a finite x(k): one test of all six exponents.
  const double v0 = x[0], v1 = x[1], v2 = x[2], v3 = x[3], v4 = x[4], v5 = x[5];
  std::uint64_t carry = 0;
  for (const double v : {v0, v1, v2, v3, v4, v5})
    carry |= (std::bit_cast<std::uint64_t>(v) & EXPONENT) + (std::uint64_t{1} << 52);
  if (carry & SIGN) return false;
  const ApartEntries r = apart_entries(apart);
  const XGroup a = apply_x(r, v0, v1, v4, v5);
  const Pair b = apply_y(r, v2, v3);
  x = {a.x[0], a.x[1], b[0], b[1], a.l, a.dp};
  return true;
}

}  // namespace tarvo

// Matrix algebra of the optics engine: products written out for the two sizes, transposes,
// copies and the Gauss-Jordan inversion with complete pivoting.
#include "optics/matrix_algebra.h"

#include <array>
#include <cmath>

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

template <int N>
void left_in_place(Matrix6& M, const Matrix6& R) {
  for (int j = 0; j < N; ++j) {
    double column[N] = {};
    for (int k = 0; k < N; ++k) {
      const double m = M.a[static_cast<std::size_t>(k + 6 * j)];
      for (int i = 0; i < N; ++i) column[i] += R.a[static_cast<std::size_t>(i + 6 * k)] * m;
    }
    for (int i = 0; i < N; ++i) M.a[static_cast<std::size_t>(i + 6 * j)] = column[i];
  }
}

template <int N>
void symmetric_in_place(Matrix6& S, const Matrix6& R) {
  left_in_place<N>(S, R);  // S now holds R·S
  double out[N][N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < N; ++k) s += S.a[static_cast<std::size_t>(i + 6 * k)] * R.a[static_cast<std::size_t>(j + 6 * k)];
      out[i][j] = out[j][i] = s;
    }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) S.a[static_cast<std::size_t>(i + 6 * j)] = out[i][j];
}

}  // namespace

void transform_symmetric(Matrix6& S, const Matrix6& R, int n) {
  if (n == 4)
    symmetric_in_place<4>(S, R);
  else
    symmetric_in_place<6>(S, R);
}

void multiply_left(Matrix6& M, const Matrix6& R, int n) {
  if (n == 4)
    left_in_place<4>(M, R);
  else
    left_in_place<6>(M, R);
}

}  // namespace tarvo

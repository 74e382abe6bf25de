// MATAN: eigenvalues from the characteristic polynomial of a symplectic 4×4 matrix, eigenvectors
// by elimination normalised on x or y, and the matched beam matrix built from the two eigen-modes.
#include "ring/eigen_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tarvo {

namespace {

using cplx = std::complex<double>;

// The principal square root; a negative real argument (also with a zero imaginary part of either
// sign) gives a positive imaginary part.
cplx principal_sqrt(cplx z) {
  if (z.imag() == 0.0) return z.real() >= 0.0 ? cplx(std::sqrt(z.real()), 0.0) : cplx(0.0, std::sqrt(-z.real()));
  return std::sqrt(z);
}

cplx& at(ComplexMatrix4& V, int i, int j) { return V[static_cast<std::size_t>(4 * (j - 1) + (i - 1))]; }
cplx at(const ComplexMatrix4& V, int i, int j) { return V[static_cast<std::size_t>(4 * (j - 1) + (i - 1))]; }

// Determinant by Laplace expansion along columns 1 and 2.
cplx determinant(const ComplexMatrix4& V) {
  cplx D = 0.0;
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j) {
      int rest[2], n = 0;
      for (int r = 1; r <= 4; ++r)
        if (r != i && r != j) rest[n++] = r;
      const cplx minor12 = at(V, i, 1) * at(V, j, 2) - at(V, j, 1) * at(V, i, 2);
      const cplx minor34 = at(V, rest[0], 3) * at(V, rest[1], 4) - at(V, rest[1], 3) * at(V, rest[0], 4);
      const double sign = ((i + j + 1 + 2) % 2 == 0) ? 1.0 : -1.0;
      D += sign * minor12 * minor34;
    }
  return D;
}

// The eigenvector of lambda into column k of V; returns the plane choice (1: normalised on x, 2: on y).
int eigenvector(const Matrix6& M, cplx lambda, int k, ComplexMatrix4& V) {
  const cplx d1 = (M(1, 1) - lambda) * (M(2, 2) - lambda) - M(1, 2) * M(2, 1);
  const cplx d2 = (M(3, 3) - lambda) * (M(4, 4) - lambda) - M(3, 4) * M(4, 3);
  const int s = std::abs(d1) > std::abs(d2) ? 2 : 1;
  const int P[5] = {0, s == 1 ? 1 : 3, s == 1 ? 2 : 4, s == 1 ? 3 : 1, s == 1 ? 4 : 2};
  cplx W[5][5];
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) W[P[i]][P[j]] = M(i, j) - (i == j ? lambda : cplx(0.0));
  for (int q = 2; q <= 3; ++q)
    for (int r = q + 1; r <= 4; ++r) {
      const cplx f = std::abs(W[q][q]) == 0.0 ? cplx(1.0) : W[r][q] / W[q][q];
      for (int c = 1; c <= 4; ++c) W[r][c] -= f * W[q][c];
    }
  cplx u[5];
  for (int i = 1; i <= 4; ++i) u[i] = at(V, P[i], k);
  u[1] = 1.0;
  if (W[4][4] != 0.0) u[4] = -W[4][1] / W[4][4];
  if (W[3][3] != 0.0) u[3] = -(W[3][1] + W[3][4] * u[4]) / W[3][3];
  if (W[2][2] != 0.0) u[2] = -(W[2][1] + W[2][3] * u[3] + W[2][4] * u[4]) / W[2][2];
  for (int i = 1; i <= 4; ++i) at(V, P[i], k) = u[i];
  return s;
}

bool finite_block(const Matrix6& S) {
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      if (!std::isfinite(S(i, j))) return false;
  return true;
}

bool uncoupled(const Matrix6& M) {
  return M(1, 3) == 0.0 && M(1, 4) == 0.0 && M(2, 3) == 0.0 && M(2, 4) == 0.0 && M(3, 1) == 0.0 && M(3, 2) == 0.0 &&
         M(4, 1) == 0.0 && M(4, 2) == 0.0;
}

// The periodic ellipse of one uncoupled plane (p, p + 1) of emittance e·1000; sin μ takes the sign
// of M(p, p + 1), as the periodic solution does. A plane with |cos μ| ≥ 1 keeps a zero block.
void uncoupled_plane(const Matrix6& M, int p, double e, Matrix6& S) {
  const int q = p + 1;
  const double c = (M(p, p) + M(q, q)) / 2.0;
  if (!(std::fabs(c) < 1.0)) return;
  double s = std::sin(std::acos(c));
  if (M(p, q) < 0.0) s = -s;
  S(p, p) = M(p, q) / s * e;
  S(q, p) = S(p, q) = (c - M(p, p)) / s * e;
  S(q, q) = (S(p, q) * S(p, q) + e * e) / S(p, p);
}

}  // namespace

void MATAN(const Matrix6& M, double ea, double eb, ComplexVector4& lambda, ComplexMatrix4& V, Matrix6& Sigma) {
  const double T = (M(1, 1) + M(2, 2) + M(3, 3) + M(4, 4)) / 2.0;
  double S = 0.0;
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j) S += M(i, i) * M(j, j) - M(i, j) * M(j, i);
  const cplx r = principal_sqrt(cplx(T * T - S + 2.0, 0.0));
  const cplx b1 = (T + r) / 2.0, b2 = (T - r) / 2.0;
  const cplx q1 = principal_sqrt(b1 * b1 - 1.0), q2 = principal_sqrt(b2 * b2 - 1.0);
  lambda = {b1 + q1, b1 - q1, b2 + q2, b2 - q2};

  int s = 1;
  for (int k = 1; k <= 4; ++k) {
    const cplx lk = lambda[static_cast<std::size_t>(k - 1)];
    int copy = 0;
    for (int l = 1; l < k && copy == 0; ++l) {
      const cplx ll = lambda[static_cast<std::size_t>(l - 1)];
      if (ll.real() == lk.real() && ll.imag() == -lk.imag()) copy = l;
    }
    if (copy != 0) {
      for (int i = 1; i <= 4; ++i) at(V, i, k) = std::conj(at(V, i, copy));
      continue;
    }
    s = eigenvector(M, lk, k, V);
  }

  cplx A, B;
  if (s == 1) {
    A = at(V, 3, 1) * at(V, 4, 2) - at(V, 3, 2) * at(V, 4, 1);
    B = at(V, 1, 3) * at(V, 2, 4) - at(V, 1, 4) * at(V, 2, 3);
  } else {
    A = at(V, 3, 3) * at(V, 4, 4) - at(V, 3, 4) * at(V, 4, 3);
    B = at(V, 1, 1) * at(V, 2, 2) - at(V, 1, 2) * at(V, 2, 1);
  }
  const cplx D = determinant(V);
  double c[3] = {0.0, 0.0, 0.0};
  c[3 - s] = std::abs(std::sqrt(A / (D * B))) * ea / 1000.0;
  c[s] = std::abs(std::sqrt(B / (D * A))) * eb / 1000.0;

  Sigma = Matrix6{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      Sigma(i, j) = c[1] * (at(V, i, 1) * at(V, j, 2) + at(V, j, 1) * at(V, i, 2)).real() +
                    c[2] * (at(V, i, 3) * at(V, j, 4) + at(V, j, 3) * at(V, i, 4)).real();

  if (!finite_block(Sigma) && uncoupled(M)) {
    Sigma = Matrix6{};
    uncoupled_plane(M, 1, ea / 1000.0, Sigma);
    uncoupled_plane(M, 3, eb / 1000.0, Sigma);
  }
}

namespace {

// A null vector of the 4×4 part of M − λ·I for a simple eigenvalue λ: the column of the adjugate
// with the largest norm (each column of the adjugate of a matrix of rank 3 spans its null space).
// Zero when no column is (λ of a higher multiplicity).
std::array<cplx, 4> null_vector(const Matrix6& M, cplx lambda) {
  cplx A[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) A[i][j] = M(i + 1, j + 1) - (i == j ? lambda : cplx(0.0));
  // The minor of A without row r and column c.
  auto minor = [&](int r, int c) {
    int rows[3], cols[3], nr = 0, nc = 0;
    for (int k = 0; k < 4; ++k) {
      if (k != r) rows[nr++] = k;
      if (k != c) cols[nc++] = k;
    }
    auto a = [&](int i, int j) { return A[rows[i]][cols[j]]; };
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  };
  std::array<cplx, 4> best{};
  double best_norm = 0.0;
  for (int j = 0; j < 4; ++j) {
    std::array<cplx, 4> v{};
    double norm = 0.0;
    for (int i = 0; i < 4; ++i) {
      v[static_cast<std::size_t>(i)] = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor(j, i);
      norm += std::norm(v[static_cast<std::size_t>(i)]);
    }
    if (norm > best_norm) {
      best_norm = norm;
      best = v;
    }
  }
  return best;
}

}  // namespace

EigenModes eigen_modes(const Matrix6& M) {
  constexpr double PI = std::numbers::pi;
  const double T = (M(1, 1) + M(2, 2) + M(3, 3) + M(4, 4)) / 2.0;
  double S = 0.0;
  for (int i = 1; i <= 4; ++i)
    for (int j = i + 1; j <= 4; ++j) S += M(i, i) * M(j, j) - M(i, j) * M(j, i);
  EigenModes modes;
  // The half traces b of the two eigenvalue pairs solve b² − T·b + (S − 2)/4 = 0. Complex half
  // traces put all four eigenvalues off the unit circle.
  const double r2 = T * T - S + 2.0;
  if (r2 < -1e-12 * std::max(1.0, T * T)) return modes;
  const double r = std::sqrt(std::max(r2, 0.0));
  const double half_trace[2] = {(T + r) / 2.0, (T - r) / 2.0};
  double mu[2] = {0.0, 0.0}, x_share[2] = {0.0, 0.0};
  bool stable[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    const double b = half_trace[k];
    stable[k] = std::fabs(b) < 1.0;
    const cplx lambda = stable[k] ? cplx(b, std::sqrt(1.0 - b * b)) : cplx(b + std::copysign(std::sqrt(b * b - 1.0), b), 0.0);
    const std::array<cplx, 4> v = null_vector(M, lambda);
    const double wx = (std::conj(v[0]) * v[1]).imag(), wy = (std::conj(v[2]) * v[3]).imag();
    if (stable[k]) {
      const double angle = std::atan2(lambda.imag(), lambda.real());
      // Without an eigenvector of its own (a double eigenvalue) the mode turns as its plane's R12.
      const double turn = wx + wy != 0.0 ? wx + wy : (k == 0 ? M(1, 2) : M(3, 4));
      mu[k] = turn > 0.0 ? angle : 2.0 * PI - angle;
      stable[k] = std::fabs(std::sin(mu[k])) >= 1e-14;
      const double total = std::fabs(wx) + std::fabs(wy);
      x_share[k] = total > 0.0 ? std::fabs(wx) / total : (k == 0 ? 1.0 : 0.0);
    } else {
      const double total = std::abs(v[0]) + std::abs(v[2]);
      x_share[k] = total > 0.0 ? std::abs(v[0]) / total : (k == 0 ? 1.0 : 0.0);
    }
  }
  const int x_mode = x_share[0] >= x_share[1] ? 0 : 1;
  for (int plane = 0; plane < 2; ++plane) {
    const int k = plane == 0 ? x_mode : 1 - x_mode;
    modes.mu[static_cast<std::size_t>(plane)] = mu[k];
    modes.stable[static_cast<std::size_t>(plane)] = stable[k];
  }
  return modes;
}

}  // namespace tarvo

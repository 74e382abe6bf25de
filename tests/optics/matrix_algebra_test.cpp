// The matrix algebra of the optics engine: leading blocks, transposes and DMINV.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "optics/matrix_algebra.h"

namespace tarvo {
namespace {

Matrix6 filled(double seed) {
  Matrix6 m;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) m(i, j) = std::sin(seed * i + 0.37 * j * j) + (i == j ? 3.0 : 0.0);
  return m;
}

TEST(MatrixAlgebra, ProductsOfSizeFourLeaveTheRestAlone) {
  const Matrix6 A = filled(1.0), B = filled(2.0);
  Matrix6 C;
  C(5, 5) = 7.0;
  C(1, 6) = 8.0;
  MATMAL(C, A, B, 4, 4, 4);
  EXPECT_EQ(C(5, 5), 7.0);
  EXPECT_EQ(C(1, 6), 8.0);
  double s = 0.0;
  for (int k = 1; k <= 4; ++k) s += A(2, k) * B(k, 3);
  EXPECT_EQ(C(2, 3), s);
  MATMAL(C, A, B, 5, 5, 5);  // every size but 4 is the full product
  s = 0.0;
  for (int k = 1; k <= 6; ++k) s += A(6, k) * B(k, 5);
  EXPECT_EQ(C(6, 5), s);
}

// R·M and R·S·Rᵀ summed term by term over k in increasing order, zero factors included; R·S·Rᵀ
// formed once per pair below the diagonal, so that it is exactly symmetric.
Matrix6 dense_left(const Matrix6& R, const Matrix6& M, int n) {
  Matrix6 out = M;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += R(i, k) * M(k, j);
      out(i, j) = s;
    }
  return out;
}

Matrix6 dense_sandwich(const Matrix6& R, const Matrix6& S, int n) {
  const Matrix6 T = dense_left(R, S, n);
  Matrix6 out = S;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {  // formed below the diagonal and mirrored
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += T(i, k) * R(j, k);
      out(i, j) = out(j, i) = s;
    }
  return out;
}

TEST(MatrixAlgebra, SliceProductsEqualTheFullSumsToTheLastBit) {
  // A drift, a bend with dispersion and path length, a plane-mixing matrix (the products must
  // then take every term), and a reflection with negative entries against a beam with a zero row.
  Matrix6 drift = Matrix6::identity();
  drift(1, 2) = drift(3, 4) = 0.5;
  drift(5, 6) = 0.02;
  Matrix6 bend = drift;
  bend(1, 1) = bend(2, 2) = std::cos(0.1);
  bend(1, 2) = 3.0 * std::sin(0.1);
  bend(2, 1) = -std::sin(0.1) / 3.0;
  bend(1, 6) = 0.3, bend(2, 6) = 0.1, bend(5, 1) = -0.1, bend(5, 2) = -0.3;
  Matrix6 mixing = drift;
  mixing(1, 3) = mixing(4, 2) = 0.25;
  mixing(6, 1) = 1e-3;
  Matrix6 reflection = Matrix6::identity();
  reflection(1, 1) = reflection(3, 3) = -1.0;
  Matrix6 beam = filled(0.7), empty_row = filled(0.4), decoupled = filled(0.9);
  for (int j = 1; j <= 6; ++j) empty_row(2, j) = empty_row(j, 2) = 0.0;
  for (int i : {3, 4})  // y, y' apart from x, x', l, dp/p (one zero negative)
    for (int j : {1, 2, 5, 6}) decoupled(i, j) = decoupled(j, i) = (i == 4 && j == 5) ? -0.0 : 0.0;
  struct Case {
    const char* name;
    Matrix6 R;
    Matrix6 S;
  };
  for (const Case& c : {Case{"drift", drift, beam}, Case{"bend", bend, beam}, Case{"mixing", mixing, beam},
                        Case{"reflection", reflection, empty_row}, Case{"bend, decoupled beam", bend, decoupled},
                        Case{"mixing, decoupled beam", mixing, decoupled}})
    for (int n : {4, 6}) {
      SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n));
      Matrix6 S = c.S;
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j < i; ++j) S(i, j) = S(j, i);  // a beam matrix is symmetric
      Matrix6 M = c.S, sandwich = S;
      multiply_left(M, c.R, n);
      transform_symmetric(sandwich, c.R, n);
      const Matrix6 left = dense_left(c.R, c.S, n), full = dense_sandwich(c.R, S, n);
      for (int k = 0; k < 36; ++k) {
        EXPECT_EQ(std::signbit(M.a[k]), std::signbit(left.a[k])) << k;
        EXPECT_EQ(M.a[k], left.a[k]) << k;
        EXPECT_EQ(sandwich.a[k], full.a[k]) << k;
      }
    }
}

// The six-dimensional products of a slice whose planes stay apart, with its entries read once:
// the same bits as the full sums, with zero entries of either sign, a beam or matrix whose planes
// are coupled (the full products then) and a ray that is not finite (left to the caller).
TEST(MatrixAlgebra, ApartSliceProductsEqualTheFullSumsToTheLastBit) {
  Matrix6 bend = Matrix6::identity();
  bend(1, 1) = bend(2, 2) = std::cos(0.1);
  bend(1, 2) = 3.0 * std::sin(0.1);
  bend(2, 1) = -std::sin(0.1) / 3.0;
  bend(3, 3) = bend(4, 4) = std::cosh(0.2);
  bend(3, 4) = -0.0;
  bend(4, 3) = 0.7;
  bend(1, 6) = 0.3, bend(2, 6) = -0.1, bend(5, 1) = -0.1, bend(5, 2) = -0.3, bend(5, 6) = 0.02;
  bend(5, 5) = 1.0 + 1e-9, bend(6, 6) = 1.0 - 1e-9;
  Matrix6 decoupled = filled(0.9), coupled = filled(0.9);
  for (int i : {3, 4})
    for (int j : {1, 2, 5, 6}) decoupled(i, j) = decoupled(j, i) = (i == 4 && j == 5) ? -0.0 : 0.0;
  for (Matrix6* m : {&decoupled, &coupled})
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j < i; ++j) (*m)(i, j) = (*m)(j, i);
  decoupled(6, 6) = -0.0;
  ApartSlice apart;
  ASSERT_EQ(slice_shape(bend, 6, apart), SliceShape::PlanesApartFinite);
  ApartSlice known;
  ASSERT_EQ(apart_shape(bend, known), SliceShape::PlanesApartFinite);
  EXPECT_EQ(known.r, apart.r);
  for (const Matrix6& start : {decoupled, coupled}) {
    Matrix6 M = start, S = start;
    multiply_left(M, bend, apart);
    transform_symmetric(S, bend, apart);
    const Matrix6 left = dense_left(bend, start, 6), full = dense_sandwich(bend, start, 6);
    for (int k = 0; k < 36; ++k) {
      EXPECT_EQ(std::signbit(M.a[k]), std::signbit(left.a[k])) << k;
      EXPECT_EQ(M.a[k], left.a[k]) << k;
      EXPECT_EQ(std::signbit(S.a[k]), std::signbit(full.a[k])) << k;
      EXPECT_EQ(S.a[k], full.a[k]) << k;
    }
  }
  std::array<double, 6> x = {1.5, -2e-3, -0.0, 4e-4, 12.0, 1e-3}, ray = x;
  ASSERT_TRUE(transport_ray(ray, apart));
  for (int i = 1; i <= 6; ++i) {
    double s = 0.0;
    for (int k = 1; k <= 6; ++k) s += bend(i, k) * x[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(std::signbit(ray[static_cast<std::size_t>(i - 1)]), std::signbit(s)) << i;
    EXPECT_EQ(ray[static_cast<std::size_t>(i - 1)], s) << i;
  }
  x[3] = std::numeric_limits<double>::infinity();
  ray = x;
  EXPECT_FALSE(transport_ray(ray, apart));
  EXPECT_EQ(ray, x);
  bend(5, 2) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(apart_shape(bend, known), SliceShape::PlanesApart);
  EXPECT_EQ(slice_shape(bend, 6, known), SliceShape::PlanesApart);
}

TEST(MatrixAlgebra, IdentityAndTransposeOfLeadingBlocks) {
  Matrix6 A = filled(3.0);
  MATIDN(A, 4);
  EXPECT_EQ(A(4, 4), 1.0);
  EXPECT_EQ(A(1, 2), 0.0);
  EXPECT_NE(A(5, 5), 1.0);
  Matrix6 B;
  MATTRN(B, filled(1.0), 2, 3);
  EXPECT_EQ(B(2, 3), filled(1.0)(3, 2));
  EXPECT_EQ(B(3, 1), 0.0);
}

TEST(MatrixAlgebra, InversionGivesTheInverseAndTheDeterminant) {
  std::array<double, 1> one{4.0};
  std::array<int, 1> L{}, M{};
  double D = 0.0;
  DMINV(one, 1, D, L, M);
  EXPECT_EQ(one[0], 0.25);
  EXPECT_EQ(D, 4.0);

  std::array<double, 4> exchange{0.0, 1.0, 1.0, 0.0};
  std::array<int, 2> L2{}, M2{};
  DMINV(exchange, 2, D, L2, M2);
  EXPECT_EQ(D, -1.0);
  EXPECT_EQ(exchange, (std::array<double, 4>{0.0, 1.0, 1.0, 0.0}));

  std::array<double, 4> zero_column{1.0, 2.0, 0.0, 0.0};
  DMINV(zero_column, 2, D, L2, M2);
  EXPECT_EQ(D, 0.0);

  const Matrix6 A = filled(0.7);
  Matrix6 inverse = A;
  const double det = invert_block(inverse, 6);
  EXPECT_NE(det, 0.0);
  Matrix6 I;
  MATMAL(I, A, inverse, 6, 6, 6);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(I(i, j), i == j ? 1.0 : 0.0, 1e-13);
}

}  // namespace
}  // namespace tarvo

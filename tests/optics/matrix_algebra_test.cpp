// The matrix algebra of the optics engine: leading blocks, transposes and DMINV.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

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

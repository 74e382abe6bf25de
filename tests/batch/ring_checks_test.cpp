// The two unreferenced checks: the decoupling of a phase-space matrix and the table of periodic
// optical functions of a ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/ring_checks.h"
#include "model/element_definition.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "optics/transfer_matrices.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

double cross_plane(const Matrix6& a) {
  double s = 0.0;
  for (int i = 1; i <= 2; ++i)
    for (int j = 3; j <= 4; ++j) s += std::abs(a(i, j)) + std::abs(a(j, i));
  return s;
}

TEST(Decoupling, UncoupledMatrixStaysAndCoupledOneLosesItsCrossTerms) {
  TestProgram t;
  Matrix6 d;
  for (int i = 1; i <= 6; ++i) d(i, i) = i;
  Matrix6 a = d;
  EMIL(t.p(), a, 6, 1);
  EXPECT_EQ(a.a, d.a);

  Matrix6 c = Matrix6::identity();
  c(1, 1) = 4.0;
  c(3, 3) = 2.0;
  c(1, 3) = c(3, 1) = 0.5;
  c(2, 4) = c(4, 2) = 0.1;
  Matrix6 w = c;
  EMIL(t.p(), w, 6, 1);
  EXPECT_LT(cross_plane(w), 0.1 * cross_plane(c));
  for (double v : w.a) EXPECT_TRUE(std::isfinite(v));
  // The kept transformation carries the decoupled matrix back to the first one.
  Matrix6 back = w;
  EMIL(t.p(), back, 6, 2);
  for (std::size_t k = 0; k < 36; ++k) EXPECT_NEAR(back.a[k], c.a[k], 1e-9) << k;
  // A zero diagonal element gives no shear instead of a division by zero.
  Matrix6 z;
  z(1, 3) = z(3, 1) = 1.0;
  EMIL(t.p(), z, 6, 1);
  for (double v : z.a) EXPECT_TRUE(std::isfinite(v));
}

TEST(PeriodicTable, FodoRingFiveLinesPerElement) {
  TestProgram t;
  Program& p = t.p();
  KART(p, 12.0, 6.0);
  KBET(p, -40.0);
  ElementTable& e = p.ELEMENT_TABLE;
  e.count = 1;
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "QF", 0, 3, 1, 200, 0.0019f, 30, 30, 0);
  DEFELE(p, 0, "", 0, 2, 3, 1000, 0, 30, 30, 0);
  DEFELE(p, 0, "QD", 0, 3, 1, 200, -0.0019f, 30, 30, 0);
  VARUS(p);
  std::vector<std::string> lines;
  p.units.connect_sink(75, [&lines](std::string_view r) { lines.emplace_back(r); });
  ASSERT_EQ(MADEIRA(p, 75), 0) << t.output();
  ASSERT_EQ(lines.size(), 5u * 4u);
  EXPECT_NE(lines[5].find("QF"), std::string::npos) << lines[5];
  // A(24), the last value, is the path position in m: 2.4 m at the end of the cell.
  EXPECT_NE(lines.back().find("2.4000000000"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace tarvo

/*
 * Checks RANDOM_: a nonzero argument restarts the sequence, so the same seed repeats its value,
 * and zero continues it; the seed 2147483647 gives 1.0, and zero then keeps giving 1.0.
 */
#include "interp/small_utilities.h"

#include <gtest/gtest.h>

#include "support/test_program.h"

namespace tarvo {
namespace {

TEST(RandomSequence, RestartsFromASeedAndContinuesWithZero) {
  testing::TestProgram t;
  Program& p = t.p();
  EXPECT_FLOAT_EQ(RANDOM_(p, 0), static_cast<float>(48271.0 / 2147483648.0));
  EXPECT_NEAR(RANDOM_(p, 1234567), 0.7505180, 1e-7);
  EXPECT_NEAR(RANDOM_(p, 0), 0.2556417, 1e-7);
  EXPECT_NEAR(RANDOM_(p, 0), 0.0818889, 1e-7);
  EXPECT_NEAR(RANDOM_(p, 1234567), 0.7505180, 1e-7);
  EXPECT_EQ(RANDOM_(p, 2147483647), 1.0f);
  EXPECT_EQ(RANDOM_(p, 0), 1.0f);
}

}  // namespace
}  // namespace tarvo

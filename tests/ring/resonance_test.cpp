// The resonance coefficient of a single thin sextupole in a FODO ring against its closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "ring/resonance_coefficients.h"
#include "ring/ring_line.h"

namespace tarvo::testing {
namespace {

struct Resonance : RingLine {};

TEST_F(Resonance, SingleSextupoleOfTheThirdIntegerLine) {
  const double k = 2e-9;  // sextupole strength (1/mm²)
  add(21, 0.0, k, 3);
  build();
  b.horizontal_emittance = 10.0;
  b.vertical_emittance = 4.0;
  std::array<double, 2> K{};
  double dele = 0.0;
  ASSERT_EQ(RESKOF(p, 3, 0, 4, K, dele, 1), 0);
  const double R = 2.0 * cells * L * 0.001 / (2.0 * PI);  // m
  const double beta = beta_F() * 0.001;                    // m
  const double fakt = 2.0 * 1e6 * k * R / std::pow(2.0 * R, 1.5) * std::pow(beta, 1.5);
  const double expected = 1.0 / (6.0 * 2.0 * PI) * fakt;
  EXPECT_NEAR(std::hypot(K[0], K[1]), expected, 1e-9 * expected);
  // dele = |K|·(εv·π·1e-6)^(−1)·π·1e-6·(M²·εv) for N = 0.
  EXPECT_NEAR(dele, expected / (4.0 * PI * 1e-6) * PI * 1e-6 * 9.0 * 4.0, 1e-9 * dele);
  EXPECT_EQ(c.CALC_ORDER, 4);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  // Orders above 6 change nothing.
  const auto kept = K;
  EXPECT_EQ(RESKOF(p, 7, 0, 4, K, dele, 1), 0);
  EXPECT_EQ(K, kept);
}

}  // namespace
}  // namespace tarvo::testing

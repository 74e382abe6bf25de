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

// The calculation mode comes back as it was (also the particle-cloud mode) and the optics is
// marked for recalculation, since the engine holds the run with the matched beam; a multipole whose
// order digit is 0 adds no term.
TEST_F(Resonance, ModeAndRecalculationAfterTheRunAndOrderZeroSkipped) {
  add(21, 0.0, 2e-9, 3);
  build();
  b.horizontal_emittance = 10.0;
  b.vertical_emittance = 4.0;
  std::array<double, 2> K{}, alone{};
  double dele = 0.0;
  ASSERT_EQ(RESKOF(p, 3, 0, 4, alone, dele, 1), 0);
  const auto beam = b.BEAM_MATRIX;
  add(21, 0.0, 5e-9, 10);  // order digit 0
  VARUS(p);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    c.CALCULATION_MODE = mode;
    c.RESULTS_STALE = c.MATRICES_STALE = false;
    ASSERT_EQ(RESKOF(p, 3, 0, 4, K, dele, 1), 0);
    EXPECT_EQ(c.CALCULATION_MODE, mode);
    EXPECT_TRUE(c.RESULTS_STALE);
    EXPECT_NEAR(K[0], alone[0], 1e-12 * std::hypot(alone[0], alone[1]));
    EXPECT_NEAR(K[1], alone[1], 1e-12 * std::hypot(alone[0], alone[1]));
    EXPECT_EQ(b.BEAM_MATRIX, beam) << "the start beam is put back";
  }
}

// A ring without periodic solution has no β for the matched beam: refused, nothing changed.
TEST_F(Resonance, UnstableRingIsRefused) {
  f = 400.0;  // L/2f > 1
  add(21, 0.0, 2e-9, 3);
  build();
  b.horizontal_emittance = b.vertical_emittance = 10.0;
  c.CALCULATION_MODE = 2;
  std::array<double, 2> K{7.0, 8.0};
  double dele = 9.0;
  EXPECT_NE(RESKOF(p, 3, 0, 4, K, dele, 1), 0);
  EXPECT_EQ(K, (std::array<double, 2>{7.0, 8.0}));
  EXPECT_EQ(dele, 9.0);
  EXPECT_EQ(c.CALCULATION_MODE, 2);
  EXPECT_EQ(c.CALC_ORDER, 4);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
}

}  // namespace
}  // namespace tarvo::testing

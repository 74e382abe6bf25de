/*
 * Tests SOLTAU, which takes one kinematic quantity of a mass-12, charge-6 ion (energy, velocity,
 * rigidity or momentum deviation, chosen by a flag) and derives the others. It writes the
 * reference and beam-particle records and the rest energy per charge. Expected values are
 * recomputed here from the mass less six electron masses.
 */
#include "model/particle_kinematics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;

struct KinematicsTest : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  BeamState& b = p.BEAM_STATE;
};

// For T = 100 the record holds 1e8, γ is 1 + 1e8/931494043, and momentum per charge is
// sqrt(1962.988086·T)·m·0.001/6.
TEST_F(KinematicsTest, EnergyGivenFillsEveryQuantityAndTheRecord) {
  double v = 0, brho = 0, pq = 0, T = 100, dpp = 0;
  SOLTAU(p, b.reference_record, b.beam_particle_record, 12, 6, v, brho, pq, T, dpp, GIVEN_ENERGY, 0);
  const double m = 12 - 6 * ELECTRON_MASS_U;
  const double expected = std::sqrt(1962.988086 * 100) * m * 0.001 / 6;
  EXPECT_NEAR(pq, expected, 1e-14);
  EXPECT_NEAR(brho, RIGIDITY_FACTOR * expected, 1e-13);
  const double M = m * 0.931494043 / 6;
  EXPECT_NEAR(v, 100 * expected / std::sqrt(M * M + expected * expected), 1e-12);
  EXPECT_EQ(b.reference_record[PR_ENERGY], 1e8);
  EXPECT_NEAR(b.reference_record[PR_GAMMA], 1 + 1e8 / 931494043.0, 1e-15);
  EXPECT_NEAR(p.ELEMENT_AUX.rest_energy_per_charge, M, 1e-15);
  EXPECT_EQ(b.reference_record[PR_REL_MOMENTUM], 0.0);
}

TEST_F(KinematicsTest, ConversionsRoundTripAndSmallDeviationsSnapToZero) {
  double v = 10, brho = 0, T = 0, dpp = 1;
  SOLTAU(p, b.reference_record, b.beam_particle_record, 12, 6, v, brho, b.momentum_per_charge, T, dpp, GIVEN_VELOCITY,
         0);
  // The deviation passed in as 1 comes back as 0.
  EXPECT_EQ(dpp, 0.0);
  double v2 = 0, pq2 = 0, T2 = 0, dpp2 = 0, brho2 = brho;
  // The rigidity found from velocity 10 is fed back and must give velocity 10 and the same energy.
  SOLTAU(p, b.reference_record, b.beam_particle_record, 12, 6, v2, brho2, pq2, T2, dpp2, GIVEN_RIGIDITY, 0);
  EXPECT_NEAR(v2, 10.0, 1e-12);
  EXPECT_NEAR(T2, T, 1e-9);
  double v3 = 0, brho3 = 0, pq3 = 0, T3 = 0, dpp3 = 0.001;
  SOLTAU(p, b.reference_record, b.beam_particle_record, 12, 6, v3, brho3, pq3, T3, dpp3, GIVEN_DEVIATION, -1);
  EXPECT_NEAR(pq3, 1.001 * b.momentum_per_charge, 1e-15);
  EXPECT_NEAR(b.beam_particle_record[PR_REL_MOMENTUM], 0.001, 1e-12);
}

}  // namespace
}  // namespace tarvo

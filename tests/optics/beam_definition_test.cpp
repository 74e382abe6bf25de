// The beam commands of the optics engine: particle and energy (KART, KBET), emittances (KEMI,
// KEMI_ACCEPT), standard rays (TSTD), calculation modes (ELLI, EINZ, PUMA) and the evaluations of
// the end of the line (ATYP, ATYP_PRINT, AUFL).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "optics/beam_definition.h"
#include "ring/calculation_mode.h"
#include "optics/imaging_evaluation.h"
#include "model/start_beam.h"
#include "optics_line.h"
#include "platform/fio/unit_table.h"

namespace tarvo {
namespace {

using testing::OpticsLine;

struct BeamCommands : OpticsLine {
  // The protocol file "prot" of the scratch folder on its unit, switched on.
  void protocol_on() {
    fio::OpenOptions o;
    o.file = t.dir.file("prot");
    p.units.open(p.UNIT_TABLE[UNIT_PROTOCOL], o);
    p.RUN_FLAGS.protocol_switch = -1;
  }
  std::string protocol() {
    p.units.close(p.UNIT_TABLE[UNIT_PROTOCOL]);
    return t.dir.read("prot");
  }
  // The entered ellipse of both planes and the emittances, built into the start beam.
  void ellipse(double e1, double e2, double ex, double e3, double e4, double ey) {
    b.S(1, 7) = e1;
    b.S(2, 7) = e2;
    b.S(3, 7) = e3;
    b.S(4, 7) = e4;
    b.horizontal_emittance = ex;
    b.vertical_emittance = ey;
    EKEL(p);
  }
};

TEST_F(BeamCommands, CarbonAtHundredMeVPerNucleon) {
  protocol_on();
  EXPECT_EQ(KART(p, 12.0, 6.0), REFERENCE_CHANGED);
  EXPECT_EQ(KBET(p, -100.0), REFERENCE_CHANGED);
  EXPECT_NEAR(b.momentum_per_charge, 0.885869, 5e-7);
  EXPECT_NEAR(b.velocity, 42.95286, 5e-6);
  EXPECT_NEAR(b.reference_record[PR_RIGIDITY], 2.954942, 5e-7);
  const std::string prot = protocol();
  EXPECT_NE(prot.find("+                a =  12.000  zeta =  6.0 (lprel=F)\n"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+                beta =  42.95286  prozent   p* =  0.885869  gev/c\n"), std::string::npos) << prot;
}

TEST_F(BeamCommands, VelocityValuesSetTheDirectionOrAreRefused) {
  b.velocity = -30.0;
  EXPECT_EQ(KBET(p, 50.0), REFERENCE_CHANGED);
  EXPECT_DOUBLE_EQ(b.velocity, -50.0);  // a new velocity keeps the direction of travel
  EXPECT_EQ(KBET(p, 0.0), REFERENCE_CHANGED);
  EXPECT_DOUBLE_EQ(b.velocity, 50.0);
  const double momentum = b.momentum_per_charge;
  EXPECT_EQ(KBET(p, 100.0), REFERENCE_CHANGED);
  EXPECT_DOUBLE_EQ(b.velocity, -50.0);
  EXPECT_DOUBLE_EQ(b.momentum_per_charge, momentum);
  for (double refused : {100.5, NO_VALUE}) EXPECT_EQ(KBET(p, refused), NOTHING_CHANGED);
  EXPECT_DOUBLE_EQ(b.velocity, -50.0);
  EXPECT_EQ(output(), "");
}

TEST_F(BeamCommands, ElectronEnergyIsTypedInMeV) {
  KART(p, 0.0, -1.0);
  KBET(p, -0.511);
  // 0.511 MeV kinetic energy of one electron mass (0.511 MeV): γ = 2, β = √3/2.
  EXPECT_NEAR(b.reference_record[PR_ENERGY] * 1e-6, 0.511 / ELECTRON_MASS_U, 1e-6);
  EXPECT_GT(b.velocity, 0.0);
}

TEST_F(BeamCommands, MassAndChargeRules) {
  c.INPUT_LISTING_SWITCH = true;
  EXPECT_EQ(KART(p, NO_VALUE, NO_VALUE), NOTHING_CHANGED);
  EXPECT_NE(output().find(" keine Änderung\n"), std::string::npos);
  EXPECT_TRUE(p.RUN_FLAGS.emittance_switch);
  c.INPUT_LISTING_SWITCH = false;
  EXPECT_EQ(KART(p, -5.0, 0.0), REFERENCE_CHANGED);
  EXPECT_EQ(b.mass_number, 0.0);
  EXPECT_EQ(b.charge_state, 6.0);  // a charge of 0 is not taken
  EXPECT_DOUBLE_EQ(b.velocity, 30.0);
}

TEST_F(BeamCommands, WithTheSeparateParticleOnlyTheBeamParticleChanges) {
  KBET(p, -40.0);
  c.SEPARATE_PARTICLE = true;
  define_separate_particle(p);
  const double reference_momentum = b.momentum_per_charge;
  EXPECT_EQ(KART(p, 13.0, NO_VALUE), BEAM_PARTICLE_CHANGED);
  EXPECT_EQ(b.mass_number, 12.0);
  EXPECT_EQ(b.SEPARATE_PARTICLE.mass_number, 13.0);
  // Same energy per nucleon, one more nucleon for the same charge: 13/12 of the momentum (almost).
  EXPECT_NEAR(b.start_trajectory[5], 13.0 / 12.0 - 1.0, 2e-3);
  EXPECT_EQ(KBET(p, 20.0), REFERENCE_CHANGED);
  EXPECT_DOUBLE_EQ(b.momentum_per_charge, reference_momentum);
  EXPECT_DOUBLE_EQ(b.SEPARATE_PARTICLE.velocity, 20.0);
}

TEST_F(BeamCommands, EmittanceScalesTheEllipseThatKeepsItsShape) {
  ellipse(4.0, 1.0, 2.0, 1.0, 0.0, 5.0);
  double ex = 4.0, ey = NO_VALUE;
  p.RUN_FLAGS.RUN_MODE_WORD = 3;
  KEMI(p, ex, ey);
  EXPECT_DOUBLE_EQ(b.S(1, 7), 8.0);
  EXPECT_DOUBLE_EQ(b.S(2, 7), 2.0);
  EXPECT_DOUBLE_EQ(b.horizontal_emittance, 4.0);
  EXPECT_DOUBLE_EQ(ey, 5.0);  // a plane not given gets its present emittance
  EXPECT_DOUBLE_EQ(b.vertical_emittance, 5.0);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 1);
  EXPECT_FALSE(p.RUN_FLAGS.emittance_switch);
  EXPECT_TRUE(p.RUN_FLAGS.emittance_companion);
  // The 2x2 block follows: S22 = (ε²·1e-6 + e2²)/e1.
  EXPECT_DOUBLE_EQ(b.S(2, 2), (16e-6 + 4.0) / 8.0);
}

TEST_F(BeamCommands, EmittanceEqualOrNotPositiveKeepsThePlane) {
  ellipse(4.0, 1.0, 2.0, 1.0, 0.0, 5.0);
  double ex = 2.0, ey = 0.0;
  p.RUN_FLAGS.RUN_MODE_WORD = 3;
  c.INPUT_LISTING_SWITCH = true;
  KEMI(p, ex, ey);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 3);
  EXPECT_DOUBLE_EQ(b.S(1, 7), 4.0);
  EXPECT_NE(output().find(" keine Änderung\n"), std::string::npos);
}

TEST_F(BeamCommands, MissingEmittanceComesFromTheBeamMatrix) {
  b.horizontal_emittance = 0.0;
  b.vertical_emittance = 1.0;
  b.S(1, 1) = 4.0;
  b.S(2, 2) = 2.5e-7;
  b.S(1, 7) = 4.0;
  double ex = 3.0, ey = NO_VALUE;
  KEMI(p, ex, ey);
  EXPECT_DOUBLE_EQ(b.horizontal_emittance, 3.0);  // 1000·√(4·2.5e-7) = 1, then scaled to 3
  EXPECT_DOUBLE_EQ(b.S(1, 7), 12.0);
  // A block without a positive determinant gives the emittance 1 instead of no number.
  b.horizontal_emittance = 0.0;
  b.S(1, 2) = 5.0;
  ex = 2.0;
  KEMI(p, ex, ey);
  EXPECT_DOUBLE_EQ(b.horizontal_emittance, 2.0);
}

TEST_F(BeamCommands, BlowUpWorksOnlyOnAnUncoupledEllipse) {
  ellipse(4.0, 0.0, 2.0, 4.0, 0.0, 2.0);
  c.CALCULATION_MODE = 1;
  KEMI_ACCEPT(p);
  EXPECT_EQ(output(), "");
  c.CALCULATION_MODE = 0;
  p.RUN_FLAGS.coupling = true;
  KEMI_ACCEPT(p);
  EXPECT_EQ(output(), " +++ Fehler: verkoppeltes Ellipsoid\n");
  EXPECT_DOUBLE_EQ(b.horizontal_emittance, 2.0);
}

TEST_F(BeamCommands, BlowUpScalesToTheApertureOfTheLine) {
  // A quadrupole of almost no strength with a 30 mm aperture, and a beam of 2 mm half-width that
  // keeps its width (an emittance of almost 0).
  const int q = quad(1e-12, 1000.0);
  table.param(q, 6) = 30.0;
  table.param(q, 7) = 30.0;
  ellipse(4.0, 0.0, 1e-9, 4.0, 0.0, 1e-9);
  EKEL_START(p);
  VARUS(p);
  KEMI_ACCEPT(p);
  // 15 half-widths fit into the aperture: the ellipse grows by 15² = 225.
  EXPECT_NEAR(b.S(1, 7), 4.0 * 225.0, 1e-6);
  EXPECT_NEAR(b.S(3, 7), 4.0 * 225.0, 1e-6);
  EXPECT_EQ(p.RUN_FLAGS.RUN_MODE_WORD, 1);
}

TEST_F(BeamCommands, StandardRaysFromTheLineMatrixAndTheEllipse) {
  ellipse(4.0, 1.0, 2.0, 9.0, 3.0, 1.0);
  c.MATRICES_STALE = false;
  Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  C = Matrix6::identity();
  C(1, 1) = 2.0;
  C(1, 2) = 3.0;
  b.S(7, 5) = 7.0;
  ArgRecord& a = p.ARG_RECORD;
  a.ARG_VALUE[1] = 1.9;  // mode 1: leaves the line on the axis
  a.ARG_VALUE[2] = 3.0;  // mode 3: the boundary ray of the ellipse
  TSTD(p);
  EXPECT_DOUBLE_EQ(b.S(7, 1), 0.003);
  EXPECT_DOUBLE_EQ(b.S(7, 2), -0.002);
  EXPECT_DOUBLE_EQ(b.S(7, 3), 3.0);
  EXPECT_DOUBLE_EQ(b.S(7, 4), 3.0 / 9.0 * 3.0);
  EXPECT_DOUBLE_EQ(b.S(7, 5), 7.0);  // the longitudinal start coordinates stay
  a.ARG_VALUE[1] = -0.5;             // mode 0
  a.ARG_VALUE[2] = 3.0;
  b.S(3, 3) = 0.0;                   // no width: no boundary ray, the plane stays
  TSTD(p);
  EXPECT_DOUBLE_EQ(b.S(7, 1), 0.0);
  EXPECT_DOUBLE_EQ(b.S(7, 2), 0.0);
  EXPECT_DOUBLE_EQ(b.S(7, 3), 3.0);
  EXPECT_NE(output().find("Strahlbreite in y nicht positiv"), std::string::npos);
}

TEST_F(BeamCommands, ModesAndTheBeamParticleThatPumaSwitchedOn) {
  KBET(p, -40.0);
  EXPECT_EQ(EINZ(p), 0);
  EXPECT_EQ(c.CALCULATION_MODE, 1);
  EXPECT_TRUE(p.RUN_FLAGS.single_particle);
  b.BEAM_CURRENT = 5.0;
  ELLI(p);
  EXPECT_TRUE(c.SPACE_CHARGE);
  // PUMA switches the beam particle on by itself; the cloud generator comes later.
  PUMA(p, 3);
  EXPECT_EQ(c.CALCULATION_MODE, 2);
  EXPECT_FALSE(c.SPACE_CHARGE);
  EXPECT_TRUE(c.SEPARATE_PARTICLE);
  EXPECT_TRUE(c.CLOUD_STALE);
  EXPECT_EQ(c.CLOUD_CHOICE, 3);
  c.CLOUD_STALE = false;
  PUMA(p, 3);
  EXPECT_FALSE(c.CLOUD_STALE);
  b.start_trajectory[5] = 0.002;
  EINZ(p);
  EXPECT_FALSE(c.SEPARATE_PARTICLE);
  EXPECT_EQ(b.start_trajectory[5], 0.0);
  // A beam particle the user chose stays.
  c.SEPARATE_PARTICLE = c.SEPARATE_PARTICLE_CHOICE = true;
  ELLI(p);
  EXPECT_TRUE(c.SEPARATE_PARTICLE);
}

TEST_F(BeamCommands, PumaTakesTheStartTrajectoryFromAnExistingCloud) {
  CloudStore& store = p.CLOUD_STORE;
  store.count = 1;
  for (auto& cloud : store.clouds) cloud.assign(4, CloudParticle{});
  store.at(1, 0).x = {1.0, 0.001, -2.0, 0.0, 0.5, 0.002};
  PUMA(p, -1);
  EXPECT_EQ(b.start_trajectory, store.at(1, 0).x);
  EXPECT_EQ(output().find("PUNGEN_WO"), std::string::npos);
}

struct EndOfLine : BeamCommands {
  // Quadrupole (strength q), drift 500, pole face of length 0, drift 300.
  void line(double q) {
    quad(q, 200.0);
    drift(500.0);
    add(7, 0.0, 1000.0);
    drift(300.0);
  }
};

TEST_F(EndOfLine, TypeLetterOfTheLastLensAndTheDriftLength) {
  line(-2.0);
  c.RESULTS_STALE = false;
  Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
  B(1, 1) = 4.0;
  B(2, 2) = 1e-5;
  B(3, 3) = 1.0;
  B(4, 4) = 1e-7;
  ATYP_PRINT(p);
  // L = 800 mm: b = 800²·1e-5 = 6.4 > 4, b' = 0.064 < 1.
  EXPECT_EQ(output(), " typ:F10\n     4.000    6.400\n     1.000    0.064\n");
  EXPECT_TRUE(p.RUN_FLAGS.emittance_switch);
  table.param(2, 5) = 2.0;
  ATYP(p);
  EXPECT_NE(output().find(" Typ:D00\n"), std::string::npos);
  EXPECT_FALSE(p.RUN_FLAGS.emittance_switch);
}

TEST_F(EndOfLine, NoDriftAtTheEndOrSingleParticleMode) {
  line(-2.0);
  table.type(table.count) = -2;  // a switched-off drift stops the walk at once
  ATYP(p);
  EXPECT_EQ(output(), " +++ Fehler: keine Driftstrecke am Ende\n");
  c.CALCULATION_MODE = 1;
  ATYP(p);
  EXPECT_EQ(output(), " +++ Fehler: keine Driftstrecke am Ende\n");
}

TEST_F(EndOfLine, ResolutionNeedsDispersionAndLeavesTheModesAsTheyWere) {
  ellipse(1.0, 0.0, 1.0, 1.0, 0.0, 1.0);
  drift(1000.0);
  VARUS(p);
  c.CALCULATION_MODE = 2;
  c.CALC_DIMENSION = 6;
  AUFL(p);
  EXPECT_EQ(output(), " +++ Fehler: keine Dispersion: keine Auflösung\n");
  EXPECT_EQ(c.CALCULATION_MODE, 2);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_FALSE(c.SPACE_CHARGE);
}

TEST_F(EndOfLine, ResolutionBehindADipole) {
  ellipse(1.0, 0.0, 1.0, 1.0, 0.0, 1.0);
  b.BEAM_CURRENT = 5.0;
  b.S(7, 1) = 0.5;
  dipole(30.0, 1000.0);
  drift(1000.0);
  VARUS(p);
  const int dimension = c.CALC_DIMENSION;
  AUFL(p);
  const std::string out = output();
  EXPECT_NE(out.find(" horizontal: Impulsauflösung a = "), std::string::npos) << out;
  EXPECT_NE(out.find("% geometrisch realisiert, also"), std::string::npos) << out;
  EXPECT_TRUE(c.SPACE_CHARGE);
  EXPECT_EQ(c.CALC_DIMENSION, dimension);
  EXPECT_EQ(c.CALCULATION_MODE, 0);
  EXPECT_EQ(b.S(7, 1), 0.5);  // the start ray is back
}

}  // namespace
}  // namespace tarvo

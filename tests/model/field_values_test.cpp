#include "model/field_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line_fixture.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"

namespace tarvo {
namespace {

using testing::LineFixture;

struct FieldTest : LineFixture {
  // Number of records of the open undo set.
  int open_records() const {
    const UndoJournal& u = p.UNDO_JOURNAL;
    return u.SET_OPEN ? (u.JE - u.JA + UNDO_RING) % UNDO_RING : 0;
  }
};

TEST_F(FieldTest, QuadrupoleGradientAndItsInverse) {
  const int q = add(3, 300, 0.001);
  EXPECT_NEAR(ELTES(p, q, 1.0), 3.3356409519815204, 1e-12);
  table.param(q, 5) = -0.001;
  EXPECT_NEAR(ELTES(p, q, 1.0), -3.3356409519815204, 1e-12);
  EXPECT_NEAR(ELTES(p, q, 0.0), -1.0, 1e-12);  // per unit rigidity
  table.param(q, 5) = 0.5;
  EXPECT_EQ(ELTESS(p, q, 1.0, -3.3356409519815204), -3.3356409519815204);
  EXPECT_NEAR(table.param(q, 5), -0.001, 1e-15);
  EXPECT_EQ(open_records(), 1);
  // A zero field leaves a tiny strength with the old sign.
  ELTESS(p, q, 1.0, 0.0);
  EXPECT_NEAR(table.param(q, 5), -1e-22, 1e-30);
  const int thin = add(3, 0, 0.002);
  EXPECT_NEAR(ELTES(p, thin, 1.0), 2 * RIGIDITY_FACTOR, 1e-12);
}

TEST_F(FieldTest, DipoleFieldComesFromItsEntrancePoleFace) {
  const int face = add(7, 0, 1900);
  const int dipole = add(5, 30, 2000);
  const double B = RIGIDITY_FACTOR * 2.0;
  EXPECT_NEAR(ELTES(p, dipole, 2.0), 1000 * B / 1900, 1e-12);
  EXPECT_EQ(ELTESS(p, dipole, 2.0, 1.0), 1.0);
  EXPECT_NEAR(table.param(face, 5), 1000 * B, 1e-9);
  EXPECT_EQ(table.param(dipole, 5), 2000.0);
  EXPECT_EQ(open_records(), 2);  // the dipole's slot 1 and the pole face's
  // Without a pole face the dipole cannot be set to a field.
  const int lone = add(5, 30, 2000);
  EXPECT_EQ(ELTESS(p, lone, 2.0, 1.0), 0.0);
  EXPECT_EQ(table.param(lone, 5), 2000.0);
  // A pole face converts an extra deflection only per unit rigidity.
  EXPECT_EQ(ELTESS(p, face, 1.0, 0.1), 0.0);
}

TEST_F(FieldTest, MultipoleOrdersFollowTheSubtype) {
  const double B = RIGIDITY_FACTOR;
  const int sextupole = add(21, 0, 0.5, 13);
  EXPECT_NEAR(ELTES(p, sextupole, 1.0), 2e6 * 0.5 * B, 1e-6);
  const int lens = add(21, 0, 0.01, 19);
  EXPECT_NEAR(ELTES(p, lens, 1.0), 1e6 * B * 0.01 * 0.01, 1e-9);
  const int none = add(21, 0, 0.5, 10);
  EXPECT_EQ(ELTES(p, none, 1.0), 0.0);
  EXPECT_EQ(ELTESS(p, none, 1.0, 4.0), 4.0);
  EXPECT_EQ(table.param(none, 5), 0.5);
  ELTESS(p, sextupole, 0.0, 3.0);
  EXPECT_NEAR(table.param(sextupole, 5), 3.0 / 2e6, 1e-18);
}

TEST_F(FieldTest, BunchersAndDeflectorsUseTheParticle) {
  const int buncher = add(15, 0, 0.2);
  table.param(buncher, 7) = 108e6;
  const int deflector = add(25, 10, 5000);
  drift(1000);
  VARUS(p);  // converts the particle: rest energy per charge and line length
  const double momentum = p.ELEMENT_RECORD2[buncher].momentum;
  for (int element : {buncher, deflector}) {
    const double field = ELTES(p, element, momentum);
    const double stored = table.param(element, 5);
    ASSERT_TRUE(std::isfinite(field)) << element;
    ELTESS(p, element, momentum, field);
    EXPECT_NEAR(table.param(element, 5), stored, 1e-9 * std::fabs(stored)) << element;
  }
  // A harmonic number (negative parameter 7) times the revolution frequency of the line.
  const double at_108MHz = ELTES(p, buncher, momentum);
  const double length = p.TIME_STATE.LINE_LENGTH_SP;
  table.param(buncher, 7) = -4;
  const double revolution = std::fabs(p.BEAM_STATE.velocity) * 1e-5 * SPEED_OF_LIGHT / length;
  EXPECT_NEAR(ELTES(p, buncher, momentum), at_108MHz * 108e6 / (4 * revolution), 1e-9 * std::fabs(at_108MHz));
}

TEST_F(FieldTest, ValuesThatGiveNoFiniteStrengthAreRefused) {
  const int deflector = add(25, 10, 5000);
  VARUS(p);
  EXPECT_EQ(ELTESS(p, deflector, 1.0, 0.0), 0.0);
  EXPECT_EQ(table.param(deflector, 5), 5000.0);
  EXPECT_NE(output().find("keinen endlichen Wert"), std::string::npos);
  const int q = add(3, 100, 0.01);
  clear_output();
  EXPECT_EQ(ELTESS(p, q, 1.0, std::nan("")), 0.0);
  EXPECT_EQ(table.param(q, 5), 0.01);
  EXPECT_NE(output().find("keine g"), std::string::npos);
  EXPECT_EQ(ELTES(p, 0, 1.0), 0.0);
  EXPECT_EQ(ELTESS(p, 20001, 1.0, 1.0), 0.0);
}

// The earlier build's combined form: the reversed walk, the signed order, type 24 and the pole face.
TEST_F(FieldTest, EarlierCombinedFormDiffersInItsThreePoints) {
  const double pq = 1.0 / RIGIDITY_FACTOR;  // rigidity 1
  const int q = add(3, 300, -0.002);
  EXPECT_NEAR(ELTES_(p, q, pq), -4.0, 1e-9);
  p.ELEMENT_WALK.WALK_STEP = -1;
  EXPECT_NEAR(ELTES_(p, q, pq), 4.0, 1e-9);
  p.ELEMENT_WALK.WALK_STEP = 1;
  const int skew = add(21, 0, 0.5, -13);
  EXPECT_EQ(ELTES_(p, skew, pq), 0.0);
  EXPECT_NE(ELTES(p, skew, pq), 0.0);
  const int solenoid24 = add(24, 100, 0.5);
  EXPECT_EQ(ELTES_(p, solenoid24, pq), 0.0);
  EXPECT_EQ(ELTES_(p, solenoid24, pq, 1.0), 0.0);
  const int lone = add(5, 30, 2000);
  EXPECT_NEAR(ELTES_(p, lone, pq), 0.5, 1e-12);  // its own radius
  EXPECT_EQ(ELTES_(p, lone, pq, 1.0), 0.0);      // no pole face in front: nothing set
  EXPECT_EQ(table.param(lone, 5), 2000.0);
  EXPECT_EQ(ELTES_(p, q, pq, 4.0), 4.0);
  EXPECT_NEAR(table.param(q, 5), 0.002, 1e-12);
}

}  // namespace
}  // namespace tarvo

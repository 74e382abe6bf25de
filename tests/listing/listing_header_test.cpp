// The listing header AKOP on the first example system in both languages, and the lines that come
// and go with the dimension, the direction of travel, the current, the separate particle and the
// structure of the system.
#include "optics/listing_header.h"

#include <gtest/gtest.h>

#include "listing/golden.h"
#include "listing/listing_fixture.h"

namespace tarvo::testing {
namespace {

TEST(ListingHeader, TwoDoubletsInBothLanguages) {
  ListingProgram german(Example::TwoDoublets, 'D');
  AKOP(german.p);
  EXPECT_EQ(german.shown(), golden("akop_two_doublets_german.txt"));
  ListingProgram english(Example::TwoDoublets, 'E');
  AKOP(english.p);
  EXPECT_EQ(english.shown(), golden("akop_two_doublets_english.txt"));
}

TEST(ListingHeader, OptionalLinesOfDimensionCurrentSeparateParticleAndStructure) {
  ListingProgram a(Example::TwoDoublets, 'D');
  Program& p = a.p;
  p.CALC_CONTROL.CALC_DIMENSION = 6;
  p.BEAM_STATE.BEAM_CURRENT = 1500.0;
  p.BEAM_STATE.horizontal_emittance = -3.0;
  p.CALC_CONTROL.SEPARATE_PARTICLE = true;
  p.BEAM_STATE.SEPARATE_PARTICLE = ParticleSet{14.0, 7.0, 11.4, 0.0};
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  p.RUN_FLAGS.normal_period = true;
  p.CALC_CONTROL.PERIOD_FIRST = 3;
  p.CALC_CONTROL.PERIOD_LAST = 11;
  p.CALC_CONTROL.SUPERPERIODS = 12;
  AKOP(p);
  const std::vector<std::string> lines = a.shown_lines();
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], " Emittanzen in x und y ......   0.00000  10.00000 mm*mrad");
  EXPECT_EQ(lines[4], " ... dito für Sollteilchen...  14.00000   7.00000                11.40000 MeV/u");
  EXPECT_EQ(lines[5], "                               13.99616                         159.55622 MeV/u");
  EXPECT_EQ(lines[7], " Matrixelement R(5,6) enthält auch Flugzeiten.      el.Steif.   156.66312 MV");
  EXPECT_EQ(lines[8], " Teilchenstrom...............     1.500 el. Milliampere");
  EXPECT_EQ(lines[10], " Sollbahntransformation durch Dipole ist exact");
  EXPECT_EQ(lines[13], " Normalperiode von Element  2 bis 10, Gesamtsystem ist eine von12 Superperioden");

  // Backwards: the path-length text and the velocity's magnitude; a compressed system names its turns.
  p.BEAM_STATE.velocity = -p.BEAM_STATE.velocity;
  p.CALC_CONTROL.COMPRESSION_STATE = 1;
  p.CALC_CONTROL.PERIOD_COUNT = 25;
  AKOP(p);
  const std::vector<std::string> back = a.shown_lines();
  EXPECT_EQ(back[1].substr(0, 40), " Geschwind. (% von c), gamma.  28.39932 ");
  EXPECT_EQ(back[7], " Matrixelement R(5,6) enthält nur Weglängen.        el.Steif.   156.66312 MV");
  EXPECT_EQ(back[13], " Gesamtsystem stellt   25 Umläufe dar. - Kondensat aus Matrizen und Multipolen");

  // Compression states 2 and 4 have no structure line, dimension 4 no R(5,6) line.
  p.CALC_CONTROL.COMPRESSION_STATE = 2;
  p.CALC_CONTROL.CALC_DIMENSION = 4;
  p.BEAM_STATE.BEAM_CURRENT = 0.0;
  p.CALC_CONTROL.SEPARATE_PARTICLE = false;
  AKOP(p);
  EXPECT_EQ(a.shown_lines().size(), 9u);
}

TEST(ListingHeader, VelocityOfLightOrMoreStillPrintsTheHeaderWithAsterisks) {
  ListingProgram a(Example::TwoDoublets, 'E');
  a.p.BEAM_STATE.velocity = 100.0;
  AKOP(a.p);
  const std::vector<std::string> lines = a.shown_lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], " Velocity (% of c), gamma.... 100.00000**********  Momentum...   0.55164 GeV/c");
  EXPECT_EQ(lines[2], " Atomic mass and charge .....  12.00000   6.00  spec.energy************** MeV/u");
  EXPECT_EQ(lines[3], " Ion mass ...................  11.99671    Total kin.energy************** MeV");
}

}  // namespace
}  // namespace tarvo::testing

// The PARMELA deck: the worked example through the export against its expected file, the number
// texts, and the cards of bends, rotations, apertures and fringe values on short lines.
#include <gtest/gtest.h>

#include <cmath>

#include "codes/codes_fixture.h"
#include "codes/golden_files.h"
#include "codes/parmela_deck.h"
#include "exchange/export_dispatcher.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "session/export_writers.h"

namespace tarvo::testing {
namespace {

struct ParmelaDeck : CodesFixture {
  ParmelaDeck() {
    KART(p, 12.0, 6.0);
    KBET(p, 10.0);
  }
  // The strength of a quadrupole with a gradient in T/m at the reference momentum.
  double strength(double gradient) const {
    return std::sqrt(gradient / (1e6 * 3.3356409519815204 * p.BEAM_STATE.momentum_per_charge));
  }
  std::string section() {
    VARUS(p);
    return written("s.prm", [&] { PARMELA(p, UNIT); });
  }
};

TEST_F(ParmelaDeck, WorkedExampleThroughTheExport) {
  install_export_writers(p);
  p.SYSTEM_TITLE.title = "Test beam line";
  drift(500);
  table.param(add(3, 200, strength(5.0), 0, "QF1"), 6) = 25;
  drift(300);
  add(7, 10);
  table.param(add(5, 45, 1000), 7) = 30;
  add(7, 10);
  drift(400);
  ASSERT_EQ(EXPORT(p, t.dir.file("test.prm"), "P", 0, 0, 0), 3);
  std::string deck = t.dir.read("test.prm");
  deck.replace(deck.find(t.dir.path.string() + "/"), t.dir.path.string().size() + 1, "");
  EXPECT_EQ(deck, golden_file("parmela_example.prm", deck));
}

TEST(ParmelaNumber, FixedFormWithoutTrailingZerosAndEFormWhenTheFieldIsFull) {
  const struct {
    double value;
    const char* form;
    const char* text;
  } cases[] = {
      {100.0, "(F14.5)", "100 "},         {2.5, "(F14.5)", "2.5 "},      {0.0, "(F14.5)", "0 "},
      {-12.5, "(F14.5)", "-12.5 "},       {0.1234567, "(F14.5)", "0.12346 "}, {500.0, "(-1P,F14.5)", "50 "},
      {-5.0, "(2P,F14.5)", "-500 "},      {3.33e33, "(-1P,F14.5)", "3.33000000E+32 "},
      {1e8, "(F14.5)", "1.00000000E+08 "}, {-2e6, "(F14.5)", "-2.00000000E+06 "},
  };
  for (const auto& c : cases) EXPECT_EQ(parmela_number(c.value, c.form), c.text) << c.value << c.form;
}

TEST_F(ParmelaDeck, BendRotationsApertureAndFringeValues) {
  drift(500);                             // before any quadrupole: the first quadrupole's aperture
  add(4, 100, strength(1.0));             // skew quadrupole: its own aperture (0)
  table.param(add(3, 100, strength(2.0), 0, "Q"), 6) = 40;
  add(6, -10, -500);                      // vertical, negative radius
  add(6, 10, 500, 0, "BV");               // vertical, positive radius, labelled
  add(5, -20, -800);                      // horizontal, negative radius
  add(8, 3);                              // other-plane face: no exit angle for the bend before
  add(5, 0, 800);                         // angle 0: nothing
  add(16, 0, 0.5, 7);                     // fringe values for the bends after it
  table.param(add(16, 0, 0, 7), 6) = 2.0;
  table.param(table.count, 5) = 0.45;
  add(-7, 5);                             // switched-off face: no entrance angle
  add(5, 15, 1000);
  add(21, 0, 0, 3, "SEXT1");
  add(22);
  add(9, 1);                              // not in the deck
  const std::string s = section();
  EXPECT_EQ(s,
            "drift 50 4 1\n"
            "quad 10 0 1 -100\n"
            "; Q               :\n"
            "quad 10 4 1 -200\n"
            "rotate 0 4 0 -90\n"
            "bend 8.72665 0 1 56.29689 10 0 0 0 0 1.E10 1.E10 0.35 0 4\n"
            "rotate 0 4 0 90  \n"
            "rotate 0 4 0 90\n"
            "; BV              :\n"
            "bend 8.72665 0 1 56.29689 10 0 0 0 0 1.E10 1.E10 0.35 0 4\n"
            "rotate 0 4 0 -90 \n"
            "rotate 0 4 0 180\n"
            "bend 27.92527 0 1 56.29689 20 0 0 0 0 1.E10 1.E10 0.35 0 4\n"
            "rotate 0 4 0 -180\n"
            "bend 26.17994 0 1 56.29689 15 0 0 0 0 1.E10 1.E10 0.45 0 2\n"
            "SEXT1           \n");
}

// A reference with coupling code −1 calls its block reversed: the quadrupole's 2 T/m become
// −2 T/m there, and its card carries +200 G/cm (the deck writes the gradient with its sign
// reversed); a reference by number repeats the quadrupole as it stands.
TEST_F(ParmelaDeck, AReversedCallNegatesTheGradient) {
  add(13, 0, 0, 1, "BL");
  const int q = add(3, 100, strength(2.0), 0, "Q");
  table.param(q, 6) = 25;
  drift(300);
  add(13);
  table.second_text(add(14, 0, 0, 0, "R", -1)) = "BL";
  add(14, 0, 0, q - 1, "RN");
  const std::string comment = "; Q               :\n";
  EXPECT_EQ(section(), comment + "quad 10 2.5 1 -200\ndrift 30 2.5 1\n" + comment + "quad 10 2.5 1 200\ndrift 30 2.5 1\n" +
                           comment + "quad 10 2.5 1 -200\n");
}

TEST_F(ParmelaDeck, LineWithoutQuadrupoleTakesTheDefaultAperture) {
  drift(500);
  EXPECT_EQ(section(), "drift 50 100.D0 1\n");
  table.count = 1;
  EXPECT_EQ(section(), "");
}

}  // namespace
}  // namespace tarvo::testing

// The GICOSY exports: the deck of the current line (frame, definitions and commands of a dipole
// with pole faces, a quadrupole with components and a lone sextupole, family numbers per visit)
// and the converter of the exchange file "x.jix".
#include "codes/gicosy_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codes_fixture.h"
#include "model/preparation_pass.h"
#include "optics/beam_state.h"

namespace tarvo {
namespace {

using testing::CodesFixture;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct GicosyDeck : CodesFixture {
  GicosyDeck() {
    ParticleRecord& r = p.BEAM_STATE.reference_record;
    r[PR_CHARGE] = 6.0;
    r[PR_ION_MASS] = 12.0;
    r[PR_ENERGY] = 10e6;
    r[PR_RIGIDITY] = 0.5;
    p.BEAM_STATE.horizontal_emittance = 10.0;
    p.BEAM_STATE.vertical_emittance = 20.0;
    p.BEAM_STATE.S(1, 1) = 20.0;
    p.BEAM_STATE.S(1, 2) = -0.01;
    p.BEAM_STATE.S(3, 3) = 40.0;
    p.BEAM_STATE.S(6, 6) = 1e-6;
    p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "GTST";
    p.SYSTEM_TITLE.title = "Deck test";
  }
  std::string deck() {
    VARUS(p);
    return written("line.dat", [&] { GICOSY_AUS(p, "line.dat", UNIT); });
  }
};

std::string golden(const std::string& name) {
  std::ifstream in(std::string(TARVO_CODES_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A dipole with both pole faces, a quadrupole with a sextupole and an octupole component and a
// lone sextupole: the whole deck.
TEST_F(GicosyDeck, DipoleWithFacesQuadrupoleWithComponentsAndLoneSextupole) {
  drift(1000, "D1");
  table.param(add(7, 10, 1000), 7) = 30;
  table.param(add(5, 22.5, 1000, 0, "B1"), 7) = 40;
  table.param(add(7, -5, 1000), 7) = 25;
  add(21, 0, 0.01, -3, "C3");
  add(21, 0, 0.02, -4, "C4");
  table.param(add(3, 200, -0.002, 0, "Q1"), 6) = 50;
  table.param(add(21, 0, 0.001, 3, "SX"), 6) = 40;
  drift(500, "D2");
  EXPECT_EQ(deck(), golden("gicosy_deck.dat"));
  EXPECT_TRUE(output().find(" gicosy_aus (<file_>, 24)") != std::string::npos);
}

// Each visit numbers its family once and both sections use that number: a block used twice
// defines and uses two numbers per magnet; a quadrupole written as its single sextupole component
// takes the component's number and no MQS, the next quadrupole the next free MQS number.
TEST_F(GicosyDeck, FamilyNumbersPerVisitAgreeInBothSections) {
  add(13, 0, 0, 2, "BL");
  table.param(add(3, 100, 0.001, 0, "QA"), 6) = 30;
  add(5, 10, 2000, 0, "BA");
  add(13, 0, 0, 0);
  add(21, 0, 0.004, -3, "CS");
  table.param(add(3, 150, 0.0, 0, "QS"), 6) = 20;
  table.param(add(3, 120, -0.001, 0, "QB"), 6) = 25;
  const std::vector<std::string> lines = lines_of(deck());
  auto has = [&](const std::string& start) {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  };
  for (const char* start : {" MQS001 =", " MQS002 =", " MQS003 =", " MBS002 =", " MHS001 ="}) EXPECT_TRUE(has(start)) << start;
  EXPECT_FALSE(has(" MQS004 ="));
  EXPECT_FALSE(has(" MHS002 ="));
  EXPECT_TRUE(has(" M Q      0.1000000   MQS002"));
  EXPECT_TRUE(has(" M S MBR002 MBS002 MBG002 ;  BA"));
  EXPECT_TRUE(has(" M H   0.14999999999999999       MHS001"));
  EXPECT_TRUE(has(" M Q      0.1200000   MQS003"));
}

TEST_F(GicosyDeck, OnlyTheStartElementGivesTheFrameAndAnEmptyElementPart) {
  p.SYSTEM_TITLE.title = std::string(72, 'T') + "CUTOFF";
  const std::vector<std::string> lines = lines_of(deck());
  ASSERT_EQ(lines.size(), 28u + 6u + 5u);
  EXPECT_EQ(lines[1], ";GTST" + std::string(72, 'T'));
  const std::vector<std::string> part(lines.begin() + 28, lines.begin() + 34);
  EXPECT_EQ(part, (std::vector<std::string>{" ;---------------------------", " ;---------------------------",
                                            " MLDUM=0.1 ; Dummyl\xe4nge der Multipole", " LKDUM=-MLDUM/2 ; Korrekturdrift",
                                            " ;---------------------------", " S S ;"}));
  EXPECT_EQ(STR(7), "007");
  EXPECT_EQ(STR(1000), "***");
}

}  // namespace
}  // namespace tarvo

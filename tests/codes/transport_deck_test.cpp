// The TRANSPORT deck: the example system with two bends and a line of every card kind against
// expected decks, the cards that the rules put around bends and pole faces, and the export run.
#include <gtest/gtest.h>

#include <filesystem>

#include "codes/golden_files.h"
#include "codes/codes_fixture.h"
#include "codes/transport_deck.h"
#include "exchange/export_dispatcher.h"
#include "interp/file_slots.h"
#include "interp/path_names.h"
#include "listing/listing_fixture.h"
#include "optics/beam_definition.h"
#include "session/export_writers.h"

namespace tarvo::testing {
namespace {

struct TransportDeck : CodesFixture {
  TransportDeck() {
    KART(p, 12.0, 6.0);
    KBET(p, 10.0);
    p.SYSTEM_TITLE.title = "Deck 'test' line";
    p.SYSTEM_TITLE.set_word(20, "TEST");
  }
  std::string deck() {
    return written("line.tra", [&] { JORTRA(p, UNIT, 0); });
  }
  // The element cards only: the lines between the second special-parameter card and the closing card.
  std::string element_cards() {
    const std::string all = deck();
    std::size_t start = 0;
    for (int n = 0; n < 7; ++n) start = all.find('\n', start) + 1;
    return all.substr(start, all.rfind(" 13. 30.") - start);
  }
};

// Both bend planes, negative radii, pole faces with changing gaps, the field-index switch, all
// three matrix kinds, solenoid and rotation, passed-over elements between a face and its bend,
// and an element after the end element.
TEST_F(TransportDeck, LineOfEveryCardKindGivesTheExpectedDeck) {
  BeamState& b = p.BEAM_STATE;
  b.S(1, 1) = 4.0;
  b.S(2, 2) = 1e-6;
  b.S(1, 2) = 1e-3;
  b.S(2, 1) = 1e-3;
  b.S(5, 5) = 100.0;
  b.S(6, 6) = 1e-6;  // no vertical width: its correlation is 0
  add(16, 0, 0, 1);  // field index on
  drift(1000, "D1");
  add(3, 200, 0.003, 0, "QF1-LONG");
  table.param(add(8, 10, 0, 0, "FV"), 7) = 30;
  table.param(add(6, 20, 2000, 0, "BV1"), 6) = 0.5;
  table.param(add(8, 10, 0, 0, "FV"), 7) = 30;
  drift(500);
  table.param(add(7, 5, 0, 0, "FH"), 7) = 40;
  add(29, 0, 0, 0, "MON");
  add(-2, 100);
  table.param(add(5, -30, -1500, 0, "B'H2"), 6) = 0.25;
  table.param(add(7, 8, 0, 0, "FH"), 7) = 40;
  add(6, -15, -1000);
  const int mx = add(9, 1.0, 0.001, 0, "MX");
  table.param(mx, 6) = 100.0;
  table.param(mx, 7) = 1.0;
  const int my = add(10, 1.0, -0.002, 0, "MY");
  table.param(my, 6) = 50.0;
  table.param(my, 7) = 1.0;
  add(12, 0, 0, 11, "MEXT");
  p.EXTERNAL_MATRICES.at(1, 1, 2) = 2.0;
  p.EXTERNAL_MATRICES.at(1, 2, 1) = -0.0001;
  p.EXTERNAL_MATRICES.at(1, 1, 6) = 0.5;
  add(23, 300, 0.001, 0, "SOL");
  add(11, 0, 45, 0, "ROT");
  const int end = p.CALC_CONTROL.END_ELEMENT;
  drift(777, "AFTR");
  p.CALC_CONTROL.END_ELEMENT = end;
  const std::string d = deck();
  EXPECT_EQ(d, golden_file("transport_every_card.tra", d));
  // The examples of the card layouts, character for character.
  EXPECT_NE(d.find("\n 'D1  '   3.   0.10000000E+01 ;\n"), std::string::npos);
  EXPECT_NE(d.find("\n '    '  16.           0.70000000E+01   0.34999999E+00 ;\n"), std::string::npos);
  EXPECT_NE(d.find("\n '    '  20.  -0.90000000E+02 ;\n"), std::string::npos);
  EXPECT_EQ(d.find("AFTR"), std::string::npos);
  EXPECT_EQ(d.find("'Deck 'test'"), std::string::npos);
}

TEST(TransportDeckExample, TwoBendsGiveTheExpectedDeck) {
  ListingProgram l(Example::TwoBends);
  fio::OpenOptions o;
  o.file = l.t.dir.file("bb.tra");
  ASSERT_EQ(l.p.units.open(24, o), 0);
  JORTRA(l.p, 24, 0);
  l.p.units.close(24);
  const std::string d = l.t.dir.read("bb.tra");
  EXPECT_EQ(d, golden_file("transport_two_bends.tra", d));
}

// Rules around bends and faces, each on a short line: the element cards that come out.
TEST_F(TransportDeck, CardsAroundBendsAndFaces) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> elements;  // type, parameter 4, 5, 7
    std::vector<std::string> codes;               // code field of each card, "HT" for the half-turn card
  };
  const std::vector<Case> cases = {
      {"horizontal bend, positive radius", {{5, 30, 1000, 0}}, {"4."}},
      {"horizontal bend, negative radius", {{5, -30, -1000, 0}}, {"HT", "4.", "HT"}},
      {"vertical bend alone", {{6, 30, 1000, 0}}, {"20.", "4.", "20."}},
      {"vertical bend in its faces", {{8, 5, 0, 20}, {6, 30, 1000, 0}, {8, 5, 0, 20}}, {"20.", "16.", "2.", "4.", "2.", "20."}},
      {"negative radius in faces", {{7, 5, 0, 0}, {5, -30, -1000, 0}, {7, 5, 0, 0}}, {"HT", "2.", "4.", "2.", "HT"}},
      {"gap changes", {{7, 5, 0, 10}, {7, 5, 0, 10}, {7, 5, 0, 0}, {7, 5, 0, 20}}, {"16.", "2.", "2.", "16.", "2.", "16.", "2."}},
      {"no card elements", {{1, 0, 0, 0}, {29, 0, 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    table.count = 1;
    for (const auto& e : c.elements) table.param(add(static_cast<int>(e[0]), e[1], e[2]), 7) = e[3];
    std::vector<std::string> codes;
    std::istringstream in(element_cards());
    for (std::string line; std::getline(in, line);) {
      if (line == " 20.     180. ;") {
        codes.push_back("HT");
        continue;
      }
      std::istringstream words(line.substr(8));
      std::string code;
      words >> code;
      codes.push_back(code);
    }
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

// The deck is the line the beam passes: a block of three passes is written three times (600 mm
// and 3 × 700 mm, 2.7 m, where the table alone holds 1.3 m), a mirrored block forward and then
// backward, a reference by number as the element it calls, and a reversed call (coupling code −1)
// with its quadrupoles' fields negated: −C·p·10·P·|P| kG for P = ±0.003 /mm, with p the momentum
// per charge of C-12 6+ at β = 0.1, 12 · 0.931494 GeV · γβ / 6.
TEST_F(TransportDeck, BlocksAndReferencesAreWrittenAsTheBeamPassesThem) {
  drift(600, "D1");
  add(13, 0, 0, 3, "B3");
  drift(700, "D7");
  add(13);
  add(13, 0, 0, -1, "MI");
  const int q = add(3, 200, 0.003, 0, "QM");
  drift(100, "DM");
  add(13);
  add(14, 0, 0, q - 1, "RN");                                // QM by number
  table.second_text(add(14, 0, 0, 0, "RV", -1)) = "MI";      // MI reversed
  std::vector<std::string> cards;
  double drifts = 0.0;  // m
  std::vector<double> fields;  // kG
  std::istringstream in(element_cards());
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(8));
    std::string code;
    double first = 0.0, second = 0.0;
    words >> code >> first >> second;
    cards.push_back(line.substr(2, 4) + code);
    if (code == "3.") drifts += first;
    if (code == "5.") fields.push_back(second);
  }
  EXPECT_EQ(cards, (std::vector<std::string>{"D1  3.", "D7  3.", "D7  3.", "D7  3.", "QM  5.", "DM  3.", "DM  3.",
                                             "QM  5.", "QM  5.", "QM  5.", "DM  3.", "DM  3.", "QM  5."}));
  EXPECT_NEAR(drifts, 0.6 + 3 * 0.7 + 4 * 0.1, 1e-6);
  const double gamma_beta = 0.1 / std::sqrt(1.0 - 0.01);
  const double momentum = 12 * 0.931494043 * gamma_beta / 6;  // GeV/c per charge
  const double field = -33356.409519815206 * momentum * 10 * 0.003 * 0.003;
  ASSERT_EQ(fields.size(), 5u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(fields[k], field, 1e-3 * std::fabs(field)) << k;
  for (std::size_t k = 3; k < 5; ++k) EXPECT_NEAR(fields[k], -field, 1e-3 * std::fabs(field)) << k;
}

TEST_F(TransportDeck, EntranceFaceOfANegativeBendIsNegatedAndVerticalRollsFollowTheFaces) {
  table.param(add(8, 5), 7) = 20;
  add(6, -30, -1000);
  table.param(add(8, 7), 7) = 20;
  EXPECT_EQ(element_cards(),
            " '    '  20.  -0.90000000E+02 ;\n"
            " '    '  16.           0.50000000E+01   0.20000000E+01 ;\n"
            " 20.     180. ;\n"
            " '    '   2.  -0.50000000E+01 ;\n"
            " '    '   4.           0.52359879E+00   0.62438526E+01   0.00000000E+00 ;\n"
            " '    '   2.   0.70000000E+01 ;\n"
            " 20.     180. ;\n"
            " '    '  20.   0.90000000E+02 ;\n");
}

TEST_F(TransportDeck, ExportWritesTheDeckAndReportsAMissingProgram) {
  install_export_writers(p);
  drift(1000, "D1");
  p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER] = t.dir.path.string() + "/";
  const std::string before = p.FILE_SLOT_TABLE.slot[SLOT_OUTPUT_FILE].name.str();
  EXPECT_EQ(EXPORT(p, t.dir.file("deck"), "T", 0, 0, 0), 2);
  EXPECT_NE(t.dir.read("deck.tra").find(" 'D1  '   3."), std::string::npos);
  EXPECT_NE(output().find("Transport-T\" startete nicht"), std::string::npos);
  EXPECT_EQ(p.FILE_SLOT_TABLE.slot[SLOT_OUTPUT_FILE].name.str(), before);

  // With the stand-in program: the run leaves its two lines in the protocol.
  std::filesystem::copy_file(TRANSPORT_PROGRAM_FOR_TESTS, t.dir.path / "Transport-T");
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  ASSERT_EQ(p.units.open(p.UNIT_TABLE[UNIT_PROTOCOL], o), 0);
  EXPECT_EQ(EXPORT(p, t.dir.file("deck"), "T", 0, 0, 0), 2);
  p.units.close(p.UNIT_TABLE[UNIT_PROTOCOL]);
  const std::string run = " \"" + t.dir.file("Transport-T") + "\"\n \"" + t.dir.file("deck.tra") + "\" \"" +
                          t.dir.file("deck.out") + "\" - runqq=    0\n";
  const std::string protocol = t.dir.read("prot");
  EXPECT_TRUE(protocol.ends_with(run)) << protocol;
}

}  // namespace
}  // namespace tarvo::testing

// The GICOSY exports: the deck of the current line (frame, definitions and commands of a dipole
// with pole faces, a quadrupole with components and a lone sextupole, family numbers per visit)
// and the converter of the exchange file of the exported line.
#include "codes/gicosy_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codes_fixture.h"
#include "exchange/export_dispatcher.h"
#include "session/export_writers.h"
#include "support/small_disk.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "optics/beam_state.h"
#include "platform/fio/internal_file.h"

namespace tarvo {
namespace {

using testing::CodesFixture;
using testing::lines_of;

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

// The value a deck's definition line "name = value ; label" gives; NaN when the deck has none.
double defined(const std::string& deck, const std::string& name) {
  const std::size_t at = deck.find(" " + name + " =");
  if (at == std::string::npos) return std::nan("");
  return std::stod(deck.substr(at + name.size() + 3));
}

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

// A reference with coupling code −1 calls its block reversed: each visit of the quadrupole there
// defines its strength with parameter 5 negated, −p5·|p5|·Bρ·a = ∓0.1 T for p5 = ∓0.002 /mm,
// Bρ = 0.5 Tm and the aperture a = 50 mm; the lone sextupole's −p5·|p5|·Bρ·r²·10⁶ = ∓200 for
// p5 = ±0.001 and r = 20 mm likewise.
TEST_F(GicosyDeck, AReversedCallDefinesItsStrengthsNegated) {
  add(13, 0, 0, 1, "BL");
  table.param(add(3, 200, -0.002, 0, "Q1"), 6) = 50;
  table.param(add(21, 0, 0.001, 3, "S1"), 6) = 20;
  drift(100, "D1");
  add(13);
  table.second_text(add(14, 0, 0, 0, "R", -1)) = "BL";
  const std::string d = deck();
  EXPECT_NEAR(defined(d, "MQS001"), 0.1, 1e-12) << d;
  EXPECT_NEAR(defined(d, "MQS002"), -0.1, 1e-12) << d;
  EXPECT_NEAR(defined(d, "MHS001"), -200.0, 1e-9) << d;
  EXPECT_NEAR(defined(d, "MHS002"), 200.0, 1e-9) << d;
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

namespace tarvo {
namespace {

// The converter of an exchange text into "x.dat" and "x.ign" of the scratch folder.
struct GicosyConverter : CodesFixture {
  std::vector<std::string> exchange;

  static std::string keyword(std::string_view key, std::string_view layout) {
    std::string line(key);
    line.resize(20, ' ');
    return line + std::string(layout);
  }
  static std::string element(std::string_view label, int type, int subtype, double p4, double p5, double p6,
                             double p7) {
    std::string padded(label);
    padded.resize(16, ' ');
    return fio::format_record("(3X,A16,3I4,F17.4,F17.10,2F12.3,I4,2X,A16)",
                              {std::string_view(padded), 0, type, subtype, p4, p5, p6, p7, 0, std::string_view("")});
  }
  void jix(const std::vector<std::string>& lines) { exchange = lines; }
  std::vector<std::string> beam_block(double charge = 6.0) {
    std::vector<std::string> out = {keyword("$STRAHL", "(2X,F10.5,2F5.0,F12.5,A)"),
                                    fio::format_record("(2X,F10.5,2F5.0,F12.5,A)", {12.0, charge, 6.0, 10.0,
                                                       std::string_view(" ! Masse,Ladung,Ordnungszahl,Energie - Designwerte")}),
                                    keyword("$EMITTANZEN", "(2X,2F12.5,a)"), "    10.00000    20.00000  !  mm*mrad",
                                    keyword("$ELLIPSOID", "(3X,6(1x,e16.8))")};
    const double s[6][6] = {{20}, {-0.01, 5.000005e-6}, {0, 0, 40}, {0, 0, 0, 1e-5}, {0, 0, 0, 0, 1.5}, {0, 0, 0, 0, 0, 1e-6}};
    for (int i = 0; i < 6; ++i) {
      std::vector<fio::OutItem> items;
      for (int j = 0; j <= i; ++j) items.emplace_back(s[i][j]);
      out.push_back(fio::format_record("(3X,6(1X,E16.8))", items));
    }
    return out;
  }
  int convert() { return convert_exchange_to_gicosy(p, exchange, "x.jix", t.dir.file("x.dat"), t.dir.file("x.ign")); }
  std::string deck() const { return t.dir.read("x.dat"); }
  bool has(const std::string& text, const std::string& part) const { return text.find(part) != std::string::npos; }
};

TEST_F(GicosyConverter, ExchangeFileBecomesDeckAndListOfUntranslated) {
  std::vector<std::string> lines = {"$$-TARVO-Export von \"GTST\" mit Version  7.07.07-W", "!  auf x.jix am heute",
                                    keyword("$VERSION", "7.07.07-W"), keyword("$KOPF", "(3X,A)"), "   GTST",
                                    "   A title line"};
  for (const std::string& l : beam_block()) lines.push_back(l);
  lines.push_back(keyword("$ELEMENTE", "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)"));
  lines.push_back("! a comment inside");
  lines.push_back(element("D1", 2, 0, 1000, 0, 0, 0));
  lines.push_back(element("", 7, 0, 10, 1000, 0, 30));
  lines.push_back(element("B1", 5, 0, -22.5, 1000, 0, 40));
  lines.push_back(element("", 7, 0, 0, 0, 0, 0));
  lines.push_back(element("Q1", 3, 0, 200, -0.002, 50, 30));
  lines.push_back(element("H1", 21, 3, 100, 0.001, 0, 0));
  lines.push_back(element("S1", 17, 0, 0, 0, 4, 3));
  lines.push_back(element("", 9, 0, 1, 0, 0, 1));
  lines.push_back(element("R1", 14, 1, 0, 0, 0, 0));
  lines.push_back(element("SQ", 4, 0, 100, 0.001, 0, 0));
  lines.push_back(keyword("$MATRIX", "(3X,6F12.5)"));
  lines.push_back("$$ - Ende der Fahnenstange -");
  lines.push_back("! never read");
  jix(lines);
  EXPECT_EQ(convert(), 0);
  const std::string d = deck();
  const std::vector<std::string> dl = lines_of(d);
  ASSERT_GE(dl.size(), 3u);
  EXPECT_EQ(dl[0], "S N x.jix                  TARVO2GICOSY ;");
  EXPECT_EQ(dl[1].substr(0, 48), ";-TARVO-Export von \"GTST\" mit Version  7.07.07-W");
  EXPECT_TRUE(has(d, ";!  auf x.jix am heute"));
  EXPECT_TRUE(has(d, ";   A title line"));
  EXPECT_TRUE(has(d, " MASS   =   12.0000000      ; [amu]"));
  EXPECT_TRUE(has(d, " ;Brho =  0.913001478      Tm"));
  EXPECT_TRUE(has(d, " TXA =    1.00000000      ; [1]"));
  EXPECT_TRUE(has(d, " TXB =    2.00000000      ; [m]"));
  EXPECT_TRUE(has(d, " D P    0.00000000       9.99999997E-07  ;"));
  EXPECT_TRUE(has(d, " MDS001 =   22.5000000      ; B1              "));
  EXPECT_TRUE(has(d, " MDR001 =  -1.00000000      ; B1              "));
  EXPECT_TRUE(has(d, " MQS001 =  0.182600319      ; Q1"));
  EXPECT_TRUE(has(d, " MHS001 =  -1.42656500E-02  ; H1"));
  EXPECT_TRUE(has(d, " D L    1.0000000 ;"));
  // Entrance and exit face groups around the dipole; the exit face repeats the entrance values.
  EXPECT_TRUE(has(d, " D L    0.0000000 ;\n F F 0    10.0000000      ;\n M S    1.00000000      0.0    2.99999993E-02  ; dummy for FF\n M S MDR001 MDS001 MDG001 ;  B1"));
  EXPECT_TRUE(has(d, " M S    1.00000000      0.0    2.99999993E-02  ; dummy for FF\n F F 0    10.0000000      ;\n D L    0.0000000 ;"));
  EXPECT_TRUE(has(d, " M Q   0.200000003      MQS001    5.00000007E-02  ;  Q1"));
  EXPECT_TRUE(has(d, " M H   0.100000001      MHS001    0.00000000      ;  H1"));
  EXPECT_TRUE(has(d, " A S P    4.00000019E-03   1.00000000      ;S1"));
  EXPECT_TRUE(has(d, "; R1              Error, reference to block is missing !"));
  EXPECT_TRUE(has(d, " ;" + std::string(26, ' ') + std::string(11, ' ') + "4  SQ" + std::string(14, ' ') + " ;"));
  EXPECT_EQ(dl.back(), " END ;");
  EXPECT_FALSE(has(d, "never read"));
  const std::string ign = t.dir.read("x.ign");
  EXPECT_TRUE(has(ign, " 9  x-matrix"));
  EXPECT_TRUE(has(ign, " 14 block"));
  EXPECT_TRUE(has(ign, "                      0   9  x matrix"));
  EXPECT_TRUE(has(output(), "elements found    =          10"));
  EXPECT_TRUE(has(output(), "--- GICOSY input file created ---"));
}

// The export converts the line it exports, whatever exchange file lies in the folder, into files
// named after the export's file; the deck of the writer keeps its own name.
TEST_F(GicosyConverter, TheExportConvertsItsOwnLineIntoNamesOfTheExport) {
  t.dir.write("x.jix", "$$ - Ende der Fahnenstange -\r\n");
  t.dir.write("x.dat", "the user's own deck\n");
  drift(1000, "DLINE");
  add(3, 200, -0.002, 0, "QLINE");
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "GTST";
  VARUS(p);
  EXPECT_EQ(GICOSY_AUS_(p, t.dir.file("line.dat"), UNIT), 0);
  EXPECT_EQ(t.dir.read("x.dat"), "the user's own deck\n");
  const std::string d = t.dir.read("line.x.dat");
  EXPECT_TRUE(has(d, "S N line.jix               TARVO2GICOSY ;")) << d;
  EXPECT_TRUE(has(d, "QLINE"));
  EXPECT_TRUE(std::filesystem::exists(t.dir.file("line.x.ign")));
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("line.x.dat.~tmp")));
  EXPECT_TRUE(has(output(), "--- open line.x.dat iostat=  0"));
}

// The converted deck is the line the beam passes, as the deck of the line is: a block of three
// passes gives three drifts of 0.7 m, a reversed call its quadrupole with the strength negated
// (MQS = −p5·|p5|·Bρ·a for p5 = ∓0.002 /mm, a = 50 mm and Bρ of C-12 6+ at β = 0.1).
TEST_F(GicosyConverter, TheConvertedDeckExpandsBlocksAndReferences) {
  KART(p, 12.0, 6.0);
  KBET(p, 10.0);
  drift(600, "D1");
  add(13, 0, 0, 3, "B3");
  drift(700, "D7");
  add(13);
  add(13, 0, 0, 1, "BQ");
  table.param(add(3, 200, -0.002, 0, "Q1"), 6) = 50;
  add(13);
  table.second_text(add(14, 0, 0, 0, "R", -1)) = "BQ";
  VARUS(p);
  EXPECT_EQ(GICOSY_AUS_(p, t.dir.file("line.dat"), UNIT), 0);
  const std::string d = t.dir.read("line.x.dat");
  std::size_t drifts = 0;
  for (std::size_t at = d.find(" D L    0.7000000 ;"); at != std::string::npos; at = d.find(" D L    0.7000000 ;", at + 1)) ++drifts;
  EXPECT_EQ(drifts, 3u) << d;
  const double brho = 12 * 931.494043e6 * (0.1 / std::sqrt(0.99)) / (6 * 299792458.0);  // Tm
  const double mqs = 0.002 * 0.002 * brho * 0.05 * 1e6;  // T
  EXPECT_NEAR(defined(d, "MQS001"), mqs, 1e-4 * mqs) << d;
  EXPECT_NEAR(defined(d, "MQS002"), -mqs, 1e-4 * mqs) << d;
}

// A section the converter refuses (more than 2000 element lines) leaves the deck and the list as
// they were, and nothing says they were created.
TEST_F(GicosyConverter, ARefusedElementSectionKeepsTheOldFiles) {
  t.dir.write("x.dat", "old deck\n");
  t.dir.write("x.ign", "old list\n");
  std::vector<std::string> lines = {keyword("$VERSION", "7.07.07-W")};
  for (const std::string& l : beam_block()) lines.push_back(l);
  lines.push_back(keyword("$ELEMENTE", "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)"));
  for (int k = 0; k < 2001; ++k) lines.push_back(element("D", 2, 0, 100, 0, 0, 0));
  lines.push_back("$$ - Ende der Fahnenstange -");
  jix(lines);
  EXPECT_EQ(convert(), -1);
  EXPECT_EQ(deck(), "old deck\n");
  EXPECT_EQ(t.dir.read("x.ign"), "old list\n");
  EXPECT_TRUE(has(output(), " 2001 Zeilen, höchstens 2000, je Familie höchstens 999);\n    nicht umgesetzt, der Export "
                            "ändert keine Datei\n"))
      << output();
  EXPECT_FALSE(has(output(), "created"));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path / "x.dat.~tmp"));
}

// The converted deck and its list change only with the export's own deck: a deck of the line that
// does not fit on the disk keeps all three files as they were.
TEST_F(GicosyConverter, TheConvertedFilesChangeOnlyWithTheExportsDeck) {
  drift(1000, "DLINE");
  add(3, 200, -0.002, 0, "QLINE");
  VARUS(p);
  install_export_writers(p);
  p.EXPORT_STATE.writers.GICOSY_AUS = [](Program& q, std::string_view, int unit) {
    for (int k = 0; k < 200; ++k) q.units.write_record(unit, std::string(60, 'x'));
  };
  const std::vector<std::string> names = {"g.dat", "g.x.dat", "g.x.ign"};
  for (const std::string& n : names) t.dir.write(n, "old\n");
  {
    testing::SmallDisk disk(4000);
    EXPECT_EQ(EXPORT(p, t.dir.file("g.dat"), "G", 1, 0, 0), -1);
  }
  for (const std::string& n : names) EXPECT_EQ(t.dir.read(n), "old\n") << n;
  EXPECT_FALSE(has(output(), "created"));
  EXPECT_EQ(EXPORT(p, t.dir.file("g.dat"), "G", 1, 0, 0), 13) << output();
  for (const std::string& n : names) EXPECT_NE(t.dir.read(n), "old\n") << n;
}

// Rigidity and emittances come from the converted file only: a second file without beam sections
// defines its quadrupole with Bρ 0; a zero charge state is refused, not divided by.
TEST_F(GicosyConverter, BeamValuesDoNotCarryOverAndZeroChargeIsRefused) {
  std::vector<std::string> lines = {keyword("$VERSION", "7.07.07-W")};
  for (const std::string& l : beam_block()) lines.push_back(l);
  lines.push_back(keyword("$ELEMENTE", "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)"));
  lines.push_back(element("Q1", 3, 0, 200, -0.002, 50, 30));
  lines.push_back("$$ - Ende der Fahnenstange -");
  jix(lines);
  convert();
  EXPECT_TRUE(has(deck(), " MQS001 =  0.182600319      ; Q1"));
  jix({keyword("$VERSION", "7.07.07-W"), keyword("$ELEMENTE", "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16)"), element("Q1", 3, 0, 200, -0.002, 50, 30),
       "$$ - Ende der Fahnenstange -"});
  convert();
  EXPECT_TRUE(has(deck(), " MQS001 =   0.00000000      ; Q1"));
  std::vector<std::string> zero = beam_block(0.0);
  zero.push_back("$$ - Ende der Fahnenstange -");
  jix(zero);
  convert();
  EXPECT_FALSE(has(deck(), "R P ENERGY MASS CHARGE"));
  EXPECT_TRUE(has(output(), "CHARGE ist 0"));
}

}  // namespace
}  // namespace tarvo

// The exchange-file writer: the worked examples of its sections, the element records of every
// type, the walks of the export modes, and golden files of the all-types line per mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "exchange/exchange_file.h"
#include "exchange_fixture.h"
#include "model/constants.h"

namespace tarvo::testing {
namespace {

// Velocity in percent of light speed from kinetic energy per mass unit: γ = 1 +
// E/ATOMIC_MASS_UNIT_MEV, v = 100·√(1 − 1/γ²); with that constant near 931.5, 100 MeV/u gives γ ≈
// 1.1074 and v ≈ 42.95, the velocity set below, and zero energy gives zero.
double velocity_of(double energy_per_u) {
  const double gamma = 1.0 + energy_per_u / ATOMIC_MASS_UNIT_MEV;
  return 100.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

std::vector<std::string> section(const std::vector<std::string>& lines, std::string_view keyword, int count) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(keyword, 0) == 0)
      return {lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(std::min(lines.size(), i + static_cast<std::size_t>(count)))};
  return {};
}

// A beam of mass 12 and charge 6 at 100 MeV/u, with both emittances, a filled sigma matrix and a
// normal period, written in mode 1.
TEST(ExchangeSections, HeadAndBeamGiveTheWorkedExamples) {
  TestProgram t;
  Program& p = t.p();
  p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TEST";
  p.SYSTEM_TITLE.title = "Zwei Biegemagnete samt Quadrupole (achromatisch)";
  BeamState& b = p.BEAM_STATE;
  b.mass_number = 12;
  b.charge_state = 6;
  b.velocity = 42.9528621;
  b.SEPARATE_PARTICLE = {12, 6, 100, 0};
  b.horizontal_emittance = 10;
  b.vertical_emittance = 4;
  b.S(1, 1) = 4;
  b.S(1, 2) = b.S(2, 1) = -0.002;
  b.S(2, 2) = 0.000026;
  b.S(3, 3) = 30;
  b.S(3, 4) = b.S(4, 3) = -0.0032;
  b.S(4, 4) = 8.746666666666667E-07;
  b.start_trajectory = {1.5, -0.2, 0, 0, 0, 0.001};
  b.start_dispersion = {1250, 0.35, 0, 0, 0};
  p.RUN_FLAGS.normal_period = true;
  const std::vector<std::string> lines = exchange_lines(p, 1);

  const std::vector<std::string> head = {
      "$$-TARVO-Export  von \"TEST\" mit Version  7.07.07-W  vom  03.03.2015    ",
      "!  auf D:\\optik\\test.jix am 03.03.2015 um 14:05:09 Uhr",
      "!",
      "$VERSION              7.07.07-W  vom  03.03.2015    ",
      "$KOPF               (3X,A)",
      "   TEST",
      "   Zwei Biegemagnete samt Quadrupole (achromatisch)",
      "$STRAHL             (2X,F10.5,2F5.0,F12.5,A)",
      "    12.00000   6.   6.   100.00000 ! Masse,Ladung,Ordnungszahl,Energie - Designwerte",
      "    12.00000   6.   6.   100.00000 ! Masse,Ladung,Ordnungszahl,Energie - Sollteilchen (prel)",
      "$EMITTANZEN         (2X,2F12.5,a)",
      "      10.00000     4.00000  !  mm*mrad",
      "$ELLIPSOID          (3X,6(1x,e16.8))",
      "      0.40000000E+01",
      "     -0.20000000E-02   0.26000000E-04",
  };
  ASSERT_GE(lines.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
  // The ellipsoid is written as a lower triangle, row k holding k values of 17 columns after 3
  // blanks: the third row is 3 + 3·17 = 54 wide, the sixth (lines[18]) 3 + 6·17 = 105.
  EXPECT_EQ(lines[15].size(), 3u + 17 * 3);
  EXPECT_EQ(lines[18].size(), 105u);

  // Twiss lines with the standard sign of alpha (−σ12/ε), then the dispersion block.
  const std::vector<std::string> twiss = {
      "! Twiss parameter:",
      "! beta-x= 4.0000000E-01  alpha-x= 2.0000000E-01  gamma-x= 2.6000000E+00",
      "! beta-y= 7.5000000E+00  alpha-y= 8.0000000E-01  gamma-y= 2.1866667E-01",
      "! Dispersion function:",
      "! D-x= 1.2500000E+00  D-x'= 3.5000000E-01",
      "! D-y= 0.0000000E+00  D-y'= 0.0000000E+00",
      "$SOLLBAHN           (3X,6(1x,e16.8))",
      "      0.15000000E+01  -0.20000000E+00   0.00000000E+00   0.00000000E+00   0.00000000E+00   0.10000000E-02",
      "$EINZELTEILCHEN     (3X,6(1x,e16.8))",
  };
  // The Twiss values follow from sigma and emittance with mrad scaled up: beta-x = 4/10 = 0.4,
  // alpha-x = −(−0.002)·10³/10 = 0.2, gamma-x = 0.000026·10⁶/10 = 2.6, beta-y = 30/4 = 7.5; D-x is
  // 1250/1000 = 1.25.
  EXPECT_EQ(section(lines, "! Twiss", 9), twiss);
  const std::vector<std::string> heading = section(lines, "$ELEMENTE", 1);
  ASSERT_EQ(heading.size(), 1u);
  // One heading carries three record formats separated by semicolons, 110 columns in all.
  EXPECT_EQ(heading[0], "$ELEMENTE           (3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16);(3X,a16,4X,I4,4X,4f17.7);(3X,a16,3I4,5F17.7,I4)");
  EXPECT_EQ(heading[0].size(), 110u);
  // A mode-1 file ends with $COMMANDS and then the end marker.
  EXPECT_EQ(lines[lines.size() - 2], "$COMMANDS");
  EXPECT_EQ(lines.back(), "$$ - Ende der Fahnenstange -");
}

TEST(ExchangeSections, ParticleRecordsForHeavyIonsElectronsAndEmptyPlanes) {
  struct Case {
    double mass, charge, energy;
    std::string columns;
  };
  // The electron has mass 0 and charge -1, and its energy per u is 5/ELECTRON_MASS_U, yet its
  // energy column reads 5.00000.
  const Case cases[] = {
      {238, 28, 11.4, "   238.00000  28.  28.    11.40000"},
      {0, -1, 5.0 / ELECTRON_MASS_U, "     0.00000  -1.  -1.     5.00000"},
      {12, 6, 0.0, "    12.00000   6.   6.     0.00000"},
  };
  // A separate particle never defined (no charge, as after loading a system) is the design particle.
  for (const Case& c : cases) {
    // Whether or not the separate particle is set, both $STRAHL lines must show the same first 34
    // columns, and the negative velocity must still give the positive energy.
    for (const bool defined : {true, false}) {
      TestProgram t;
      Program& p = t.p();
      p.BEAM_STATE.mass_number = c.mass;
      p.BEAM_STATE.charge_state = c.charge;
      p.BEAM_STATE.velocity = -velocity_of(c.energy);  // the direction does not enter
      if (defined) p.BEAM_STATE.SEPARATE_PARTICLE = {c.mass, c.charge, c.energy, 0};
      p.BEAM_STATE.horizontal_emittance = 0;  // no Twiss line for a plane without emittance
      p.BEAM_STATE.vertical_emittance = 15;
      const std::vector<std::string> lines = exchange_lines(p, 5);
      const std::vector<std::string> strahl = section(lines, "$STRAHL", 3);
      ASSERT_EQ(strahl.size(), 3u);
      EXPECT_EQ(strahl[1].substr(0, 34), c.columns);
      EXPECT_EQ(strahl[2].substr(0, 34), c.columns);
      const std::vector<std::string> twiss = section(lines, "! Twiss", 3);
      ASSERT_EQ(twiss.size(), 3u);
      EXPECT_EQ(twiss[1].rfind("! beta-y=", 0), 0u);
      EXPECT_EQ(twiss[2], "$SOLLBAHN           (3X,6(1x,e16.8))");  // no dispersion without a normal period
    }
  }
}

// The section keywords each mode writes, in order: modes 7 and 0 give only $VERSION, mode 10 gives
// no keyword line at all, and mode -2 gives the head, the elements and the commands.
TEST(ExchangeSections, ModesSelectTheirSections) {
  struct Case {
    int mode;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      {1, {"$$-TARVO-Export", "$VERSION", "$KOPF", "$STRAHL", "$EMITTANZEN", "$ELLIPSOID", "$SOLLBAHN",
           "$EINZELTEILCHEN", "$ELEMENTE", "$FITBEDINGUNGEN", "$COMMANDS", "$$"}},
      {4, {"$$-TARVO-Export", "$VERSION", "$ELEMENTE", "$COMMANDS", "$$"}},
      {5, {"$$-TARVO-Export", "$VERSION", "$STRAHL", "$EMITTANZEN", "$ELLIPSOID", "$SOLLBAHN", "$EINZELTEILCHEN",
           "$COMMANDS", "$$"}},
      {-2, {"$$-TARVO-Export", "$VERSION", "$KOPF", "$ELEMENTE", "$COMMANDS", "$$"}},
      {7, {"$VERSION"}},
      {0, {"$VERSION"}},
      {10, {}},
  };
  for (const Case& c : cases) {
    TestProgram t;
    std::vector<std::string> keywords;
    // A keyword is a line starting with $, cut at its first blank, so the end line yields $$.
    for (const std::string& l : exchange_lines(t.p(), c.mode))
      if (!l.empty() && l[0] == '$') keywords.push_back(l.substr(0, l.find(' ')));
    EXPECT_EQ(keywords, c.keywords) << "mode " << c.mode;
  }
}

// Columns of the element records, from the worked examples of the record layouts.
TEST(ExchangeElements, RecordsOfSingleElementsKeepTheirColumns) {
  struct Case {
    testing::LineElement element;
    std::string record;
  };
  // Two fields of QX overflow: 12345 fills its four columns with stars and NO_VALUE fills its
  // twelve; a type-5 value keeps ten digits, so 45 gets eight decimals and −120 gets seven.
  const Case cases[] = {
      {{3, 1, 0, 250, 1.5, 30, 30, 0, "Q1"},
       "   Q1                 0   3   1         250.0000     1.5000000000      30.000      30.000   0"},
      {{5, 1, 0, 45, 1000, 0, 0, 0, "D1"}, "   D1                 0   5   1      45.00000000    1000.00000000       0.000       0.000   0"},
      {{5, 1, 0, -120, 1000, 0, 0, 0, "D2"}, "   D2                 0   5   1     -120.0000000    1000.00000000       0.000       0.000   0"},
      {{17, 0, 0, 100, 2.5, -30, 30, 0, "S1", "", "SLITDEV"},
       "   S1                 0  17   0         100.0000     2.5000000000     -30.000      30.000   0  SLITDEV"},
      {{1, 0, 0, 0, 0.0025, 30, 20}, "                      0   1                          0.0025000000      30.000      20.000   0"},
      {{31, 2}, "   ----------------      31   2"},
      {{14, 0, 0, 0, 0, 0, 0, 0, "R"}, "   R                  0  14"},
      {{14, 5, -1, 0, 0, 0, 0, 0, "R"}, "   R                 -1  14   5"},
      {{21, 3, 101, 0, 0.02, 1.5, 2, 0, "M", "FG"},
       "   M                101  21   3 FG               0.2000000000E-01 0.15000E+01 0.20000E+01   0"},
      {{3, 1, 12345, 10, 1, NO_VALUE, 0, 0, "QX"},
       "   QX              ****   3   1          10.0000     1.0000000000************       0.000   0"},
      {{29, 0, 0, 12.5, 0, 4, 1.25}, "                         29                          0.0000000000       4.000       1.250"},
      {{9, 0, 0, 0.5, -0.125, 1.25, 0.75, 0, "M1"},
       "   M1                     9            0.5000000       -0.1250000        1.2500000        0.7500000     "
       "! Reihenfolge:M11,M21,M12,M22!"},
  };
  for (const Case& c : cases) {
    AllTypesProgram a;
    Program& p = a.p;
    p.ELEMENT_TABLE.count = 1;
    a.add(c.element);
    // The section starts at the ruler comment, so lines[1] is the record written after it and
    // lines[2] the comment that follows.
    const std::vector<std::string> lines = section(exchange_lines(p, 4, 1, 2), "!  <--------------><--><--><--><--------.------><---", 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.record);
    EXPECT_EQ(lines[2].substr(0, 2), "! ");
  }
}

// Two type-32 elements name transport matrix 1, which must be written once; type 12 with 1000
// names a matrix whose number overflows the keyword field.
TEST(ExchangeElements, MatricesMetByTheWalkAreWrittenOnce) {
  AllTypesProgram a;
  Program& p = a.p;
  p.ELEMENT_TABLE.count = 1;
  a.add({32, 1, 0, 100});
  a.add({32, 1, 0, 100});
  a.add({12, 1000, 0, 100});
  a.add({32, 11, 0, 100});  // no transport matrix 11: no mark
  HigherOrder& h = p.HIGHER_ORDER;
  // Order 3 for slot 1 makes its block 70 lines: two heads, six first-order rows, then the second-
  // and third-order parts; T(1,1,n) = n puts 1.0 in the first pair.
  h.SLOT_ORDER[1] = 3;
  for (int n = 1; n <= SECOND_ORDER_PAIRS; ++n) h.T(1, 1, n) = n;
  const std::vector<std::string> lines = exchange_lines(p, 4, 1, 99);
  // Matrix 1000 does not fit the keyword's number field: the line is written with "***" and reported.
  EXPECT_EQ(section(lines, "$MATRIX", 1), std::vector<std::string>{"$MATRIX         *** (3X,7(1x,e16.8))"});
  EXPECT_NE(a.t.output().find("Sterne"), std::string::npos);
  std::size_t tm = 0;
  for (const std::string& l : lines) tm += l.rfind("$TMATRIX", 0) == 0;
  EXPECT_EQ(tm, 1u);
  const std::vector<std::string> block = section(lines, "$TMATRIX", 70);
  ASSERT_EQ(block.size(), 70u);
  EXPECT_EQ(block[0], "$TMATRIX          1 (3X,6(4i1,1x,e16.9,1x))");
  EXPECT_EQ(block[1], "!     1st order matrix:");
  // Each group is four digits, a blank, a 16-column number and a blank, 22 columns in all; six
  // groups with the last blank dropped give 3 + 6·22 − 1 = 134.
  EXPECT_EQ(block[2].size(), 134u);
  EXPECT_EQ(block[2].substr(0, 25), "   0011  0.000000000E+00 ");
  EXPECT_EQ(block[8], "!     2nd order matrix elements:");
  EXPECT_EQ(block[9].substr(0, 29), "   0111  0.100000000E+01 0112");
  // Pairs run 11, 12, 22, 13, 23, 33, and so on, so the sixth group is 33; the 21 pairs of a row
  // fill lines of six, six, six and three groups, the last being 66.
  EXPECT_EQ(block[9].substr(3 + 5 * 22, 5), "0133 ");
  EXPECT_EQ(block[12].size(), 3u + 3 * 22 - 1);  // the fourth line of a row: three groups
  EXPECT_EQ(block[12].substr(3 + 2 * 22, 4), "0166");
  EXPECT_EQ(block[29], "!     3rd order matrix elements:");
  EXPECT_EQ(block[30].substr(3, 4), "1111");
  EXPECT_EQ(block[39].substr(3, 4), "1566");
  EXPECT_EQ(block[39].substr(25, 4), "1666");
  EXPECT_EQ(block[69].substr(25, 4), "4666");
}

// A small line: drifts D1 100, 50 (no label), a quadrupole, D2 30.
struct DriftLine {
  TestProgram t;
  Program& p = t.p();
  DriftLine() {
    ElementTable& table = p.ELEMENT_TABLE;
    table.count = 1;
    table.type(1) = 1;
    const auto add = [&](int type, double length, std::string_view label) {
      const int i = ++table.count;
      table.clear_element(i);
      table.type(i) = type;
      table.subtype(i) = 1;
      table.param(i, 4) = length;
      table.label(i) = label;
    };
    add(2, 100, "D1");
    add(2, 50, "");
    add(3, 200, "Q");
    add(2, 30, "D2");
  }
  // Keeps the records (three leading blanks) and the summary comment from up to 40 lines after
  // $ELEMENTE, stopping at the next keyword once a record has been seen.
  std::vector<std::string> records(int mode, int from = 0, int to = 0) {
    std::vector<std::string> out;
    for (const std::string& l : section(exchange_lines(p, mode, from, to), "$ELEMENTE", 40))
      if (l.rfind("   ", 0) == 0 || (l.rfind("! ", 0) == 0 && l.find("Elemente") != std::string::npos)) out.push_back(l);
      else if (!out.empty() && l[0] == '$') break;
    return out;
  }
};

TEST(ExchangeElements, CompactModeMergesDriftRuns) {
  DriftLine line;
  const std::vector<std::string> r = line.records(3);
  ASSERT_EQ(r.size(), 4u);
  // The two adjacent drifts become one record of 100 + 50 = 150 under the first label, and the
  // total is 100 + 50 + 200 + 30 = 380.
  EXPECT_EQ(r[0], "           D1         0   2   1         150.0000                                            0");
  EXPECT_EQ(r[1].substr(0, 31), "   Q                  0   3   1");
  EXPECT_EQ(r[2], "           D2         0   2   1          30.0000                                            0");
  EXPECT_EQ(r[3], "!    4 Elemente, Gesamtl\xE4nge =     380.000 mm");
}

// The closing comment of the element section gives the count and the length in wider fields where
// they need them: the warning that a field overflowed (and that the import would refuse the line)
// is for data lines, and this line is none.
TEST(ExchangeElements, SummaryLineOfALongLineGetsWiderFieldsAndNoWarning) {
  // 9999 drifts of 100 mm give 999900.000; 12345 drifts of 10000 mm give 123450000.000, and the
  // count takes five columns.
  const struct {
    int drifts;
    double length;
    const char* summary;
  } cases[] = {
      {9999, 100.0, "! 9999 Elemente, Gesamtl\xE4nge =  999900.000 mm"},
      {12345, 10000.0, "! 12345 Elemente, Gesamtl\xE4nge = 123450000.000 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drifts);
    TestProgram t;
    Program& p = t.p();
    start_line(p);
    for (int k = 0; k < c.drifts; ++k) append_element(p, 2, 1, "", {c.length, 0, 0, 0, 0});
    const std::vector<std::string> lines = exchange_lines(p, 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(c.summary)), 1) << c.summary;
    EXPECT_EQ(t.output(), "");
  }
}

TEST(ExchangeElements, RangesAreWalkedInTheirOrderAndClampedToTheTableOrTheLine) {
  DriftLine line;
  // A point set above the line (slots 19999 and 20000), as the reference-point list leaves it.
  ElementTable& table = line.p.ELEMENT_TABLE;
  for (int i : {19999, 20000}) {
    table.clear_element(i);
    table.type(i) = 16;
    table.label(i) = i == 20000 ? "HEAD" : "P";
  }
  // Takes the label from columns 3 to 18 of each record up to the first blank, so an unlabelled
  // element yields an empty string.
  auto labels = [&](int mode, int from, int to) {
    std::vector<std::string> out;
    for (const std::string& r : line.records(mode, from, to))
      if (r[0] == ' ') out.push_back(r.substr(3, 16).substr(0, r.substr(3, 16).find(' ')));
    return out;
  };
  // Mode -2 walks down from its upper bound: 3..5 gives slots 5, 4 and 3, a reversed range gives
  // nothing, and -5..5 runs down to slot 1, which has no label.
  EXPECT_EQ(labels(-2, 3, 5), (std::vector<std::string>{"D2", "Q", ""}));
  EXPECT_EQ(labels(-2, 5, 3), std::vector<std::string>{});
  EXPECT_EQ(labels(-2, -5, 5), (std::vector<std::string>{"D2", "Q", "", "D1", ""}));
  // Mode −2 writes its range whatever the element count, down from at most slot 20000.
  EXPECT_EQ(labels(-2, 19999, 30000), (std::vector<std::string>{"HEAD", "P"}));
  // Mode 4 gives slots 2 and 3 for 1..3, and its upper bound 1000 is cut to the count 5; modes 1
  // and 6 with a zero range give slots 2 to 5.
  EXPECT_EQ(labels(4, 1, 3), (std::vector<std::string>{"D1", ""}));
  EXPECT_EQ(labels(4, 4, 1000), (std::vector<std::string>{"Q", "D2"}));
  EXPECT_EQ(labels(1, 0, 0), (std::vector<std::string>{"D1", "", "Q", "D2"}));
  EXPECT_EQ(labels(6, 0, 0), (std::vector<std::string>{"D1", "", "Q", "D2"}));
}

// The all-types line of the listing tests in every exporting mode, compared as golden files.
TEST(ExchangeElements, AllTypesLineGoldenPerMode) {
  // Mode 9 is written as mode 2 with the last flag set; every mode uses the range 3..9, and
  // external matrix 7 holds one nonzero element.
  for (int mode : {1, 2, 3, 4, 5, 7, 8, 9, -2}) {
    AllTypesProgram a;
    a.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TYPS";
    a.p.SYSTEM_TITLE.title = "Alle Typen";
    a.p.EXTERNAL_MATRICES.at(7, 1, 1) = 2.5;
    const int m = mode == 9 ? 2 : mode;
    const std::string text = joined(exchange_lines(a.p, m, 3, 9, mode == 9));
    expect_golden("all_types_mode" + std::to_string(mode) + ".jix", text);
  }
}

// The earlier build: no "$VERSION", exponent fields of 14 columns, one element format on the
// keyword line, no rulers, an 8-character label and a format of each type's own.
TEST(ExchangeElements, EarlierBuildGolden) {
  // The earlier build writes modes 1 and 3 into one text, which is checked against one golden
  // file.
  AllTypesProgram a('D', {}, BuildVariant::Earlier);
  a.p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM = "TYPS";
  a.p.EXTERNAL_MATRICES.at(7, 1, 1) = 2.5;
  const std::string text = joined(exchange_lines(a.p, 1)) + joined(exchange_lines(a.p, 3));
  EXPECT_EQ(text.find("$VERSION"), std::string::npos);
  EXPECT_EQ(text.find("!  <---"), std::string::npos);
  expect_golden("all_types_earlier_modes1_3.jix", text);
}

}  // namespace
}  // namespace tarvo::testing

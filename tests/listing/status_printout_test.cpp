// The status printout PARADE section by section on a listing unit, in both languages where the
// texts differ, and the number field VAFORM.
#include "listing/status_printout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "listing/golden.h"
#include "listing/listing_fixture.h"
#include "model/constants.h"
#include "platform/text/latin1.h"
#include "ring/particle_set_area.h"

namespace tarvo::testing {
namespace {

// Listing unit number shared by the sink connected in the constructor and every PARADE call in
// section(); the two must match or no records are captured.
constexpr int LISTING_UNIT = 73;

// The records written to the listing unit, as UTF-8 lines without trailing blanks.
struct Printout {
  // Declared before records so the ListingProgram, with its library, example system and language,
  // is fully built before the constructor body connects the sink.
  ListingProgram a;
  std::vector<std::string> records;
  explicit Printout(char language = 'D', Example example = Example::TwoDoublets) : a(example, language) {
    // The sink keeps the this pointer, so a Printout must stay where it was constructed; the tests
    // only ever use it as a local.
    a.p.units.connect_sink(LISTING_UNIT, [this](std::string_view r) {
      // Records arrive in Latin-1, so umlauts are converted before comparing with the UTF-8 golden
      // files.
      std::string line = latin1_to_utf8(r);
      // For an all-blank record find_last_not_of yields npos, npos + 1 is 0 and the whole line is
      // erased, which is how empty spacer lines show up as "".
      line.erase(line.find_last_not_of(' ') + 1);
      records.push_back(line);
    });
  }
  Program& p() { return a.p; }
  // Clears the captured records first, so the result holds only the output of this one PARADE
  // call, each record followed by a newline.
  std::string section(int k) {
    records.clear();
    PARADE(a.p, k, LISTING_UNIT);
    std::string all;
    for (const std::string& r : records) all += r + "\n";
    return all;
  }
  // Returns a copy of the records of one section for checking lines by index.
  std::vector<std::string> lines(int k) {
    section(k);
    return records;
  }
};

// A velocity in percent of c for a specific energy in MeV/u.
double velocity_for(double energy) {
  // gamma = 1 + E/u from the kinetic energy per nucleon; velocity = 100·sqrt(1 − 1/gamma²). E = 0
  // gives gamma 1 and velocity 0.
  const double gamma = 1.0 + energy / ATOMIC_MASS_UNIT_MEV;
  return 100.0 * std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

TEST(StatusBeamSection, TwoDoubletsInBothLanguages) {
  Printout german('D');
  EXPECT_EQ(german.section(1), golden("parade_beam_german.txt"));
  Printout english('E');
  EXPECT_EQ(english.section(1), golden("parade_beam_english.txt"));
}

TEST(StatusBeamSection, EveryNumberOutsideTwoToTenIsSectionOne) {
  Printout o;
  const std::string one = o.section(1);
  // Section numbers 0, 11 and −3 all produce exactly the section 1 text.
  for (int k : {0, 11, -3}) EXPECT_EQ(o.section(k), one) << k;
}

TEST(StatusBeamSection, EnergyUnitsCurrentRangesAndTheSecondParticle) {
  Printout o;
  BeamState& b = o.p().BEAM_STATE;
  // Just above 1000 MeV/u the specific and total energies switch to GeV, printed as 1.00010 GeV/u;
  // a current of 1000 prints as 1.00000 Milliampere, and the negative emittance prints as 0.
  b.velocity = velocity_for(1000.1);
  b.BEAM_CURRENT = 1000.0;
  b.vertical_emittance = -1.0;
  std::vector<std::string> r = o.lines(1);
  EXPECT_EQ(r[2], "          y-Emittanz..........   0.00000 mm*mrad");
  EXPECT_EQ(r[7], "          Spezifische Energie.   1.00010 GeV/u");
  EXPECT_EQ(r[8], "          Gesamtenergie.......  11.99791 GeV");
  EXPECT_EQ(r[12], "          Strom...............   1.00000 Milliampere");

  // Scaling by 1 − 1e-15 keeps the energy a hair under 1000 MeV/u, testing the unit switch from
  // the lower side; −2.0e6 switches the current to Ampere.
  b.velocity = velocity_for(1000.0) * (1.0 - 1e-15);  // just below: stays in MeV
  b.BEAM_CURRENT = -2.0e6;
  r = o.lines(1);
  EXPECT_EQ(r[7].substr(30), "1000.00000 MeV/u");
  EXPECT_EQ(r[12], "          Strom...............  -2.00000 Ampere");

  b.velocity = -10.0;
  b.BEAM_CURRENT = 999900.0;
  // With a separate particle, nine more lines follow the design values (a blank, the note and the
  // particle's own figures), 23 in all.
  o.p().CALC_CONTROL.SEPARATE_PARTICLE = true;
  b.SEPARATE_PARTICLE = ParticleSet{200.0, 50.0, 10.0, 0.0};
  r = o.lines(1);
  EXPECT_EQ(r[6], "          Geschwindigkeit..... -10.00000 Prozent von c");
  EXPECT_EQ(r[12], "          Strom............... 999.90000 Milliampere");
  ASSERT_EQ(r.size(), 23u);
  EXPECT_EQ(r[14], "");
  EXPECT_EQ(r[15], "          die oben ausgedruckten Werte von Energie, Masse und Ladung sind die Design-Werte des Systems.");
  EXPECT_EQ(r[18], "          Spezifische Energie.  10.00000 MeV/u");
  EXPECT_EQ(r[19], "          Gesamtenergie.......   1.99973 GeV");
  EXPECT_EQ(r[22], "          Ladung..............  50.00000 e");
}

TEST(StatusBeamSection, VelocityOfLightPrintsAsterisksForTheEnergies) {
  Printout o('E');
  // At 100 % of c gamma has no finite value, so the energy fields overflow and are filled with
  // asterisks.
  o.p().BEAM_STATE.velocity = 100.0;
  const std::vector<std::string> r = o.lines(1);
  EXPECT_EQ(r[7], "          specific energy ....********** GeV/u");
  EXPECT_EQ(r[8], "          total energy .......********** GeV");
}

// Two fit rows with targets and weights, a beam at the end, a transfer matrix, the reference path
// and the fit derivative matrix, for sections 2 to 5.
void prepare_results(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  FitConstraints& f = p.FIT_CONSTRAINTS;
  c.FIT_ROW_COUNT = 2;
  // Only rows 1 and 2 are active; row 1 also carries a second code and target.
  f.row[1].CODE_J = 11;
  f.row[1].OTHER_CODE_J = 22;
  f.row[2].CODE_J = 33;
  f.TARGET[1] = 1.5;
  f.TARGET[2] = -0.25;
  f.OTHER_TARGET[1] = -3.0;
  f.WEIGHT[1] = 1.0;
  f.WEIGHT[2] = 0.5;
  f.WEIGHT[7] = 2.0;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  m.CUMULATIVE_MATRIX = Matrix6::identity();
  m.CUMULATIVE_MATRIX(1, 2) = 1.5;
  m.CUMULATIVE_MATRIX(3, 4) = -2.5;
  m.CUMULATIVE_MATRIX(5, 6) = 123456.75;
  // The beam matrix is zeroed first so only the diagonal 0.125·i and the symmetric (1,2)/(2,1)
  // entry of −0.0625 are nonzero.
  m.CURRENT_BEAM = Matrix6{};
  for (int i = 1; i <= 6; ++i) m.CURRENT_BEAM(i, i) = 0.125 * i;
  m.CURRENT_BEAM(1, 2) = m.CURRENT_BEAM(2, 1) = -0.0625;
  BeamState& b = p.BEAM_STATE;
  b.start_trajectory = {0.5, 0.001, -1.25, -0.002, 0.0, 0.003};
  b.running_trajectory = {1.5, -0.001, 0.75, 0.004, 2.5, 0.003};
  // FIT_VALUES is read column by column with six rows: entry (i, j) sits at index (i − 1) + 6·(j −
  // 1), so (1,2) is index 6 and (2,1) index 1.
  double* d = m.FIT_VALUES.data();
  d[0] = 1.5e-3;     // (1, 1)
  d[6] = -2.0;       // (1, 2)
  d[1] = 0.25;       // (2, 1)
  d[7] = 123456.0;   // (2, 2)
}

TEST(StatusOpticsSections, FitBeamReferencePathAndDerivativesOfTwoDoublets) {
  Printout o;
  prepare_results(o.p());
  std::string all;
  for (int k = 2; k <= 5; ++k) all += o.section(k);
  EXPECT_EQ(all, golden("parade_optics_german.txt"));
}

TEST(StatusOpticsSections, SingleParticleRaysAndTheSixthCoordinates) {
  Printout o('E');
  prepare_results(o.p());
  CalcControl& c = o.p().CALC_CONTROL;
  // In mode 1 section 3 lists column 1 of START_BEAM at the entrance and column 1 of CURRENT_BEAM
  // at the exit, in coordinate order 2, 4 / 1, 3 / 5, 6: exit x' = −0.0625 is CURRENT_BEAM(2,1)
  // and exit x = 0.125 is CURRENT_BEAM(1,1).
  c.CALCULATION_MODE = 1;
  c.CALC_DIMENSION = 6;
  TransferMatrices& m = o.p().TRANSFER_MATRICES;
  for (int i = 1; i <= 6; ++i) m.START_BEAM(i, 1) = 0.001 * i;
  EXPECT_EQ(o.section(3),
            "\n\n          particle coordinates at the entrance\n\n"
            "          x'  =  0.002000  rad     y'  =  0.004000  rad\n"
            "          x   =  0.001000   mm     y   =  0.003000   mm\n"
            "          z   =  0.005000   mm     dp/p=  0.006000\n"
            "\n\n          particle coordinates at the exit\n\n"
            "          x'  = -0.062500  rad     y'  =  0.000000  rad\n"
            "          x   =  0.125000   mm     y   =  0.000000   mm\n"
            "          z   =  0.000000   mm     dp/p=  0.000000\n");
}

TEST(StatusOpticsSections, SeparateParticleListsSixPathValuesWithAFourByFourMatrix) {
  Printout o;
  prepare_results(o.p());
  // With a separate particle section 4 prints the six start_trajectory values (r[4]) and a
  // four-column matrix whose first row is 1.0 1.5 0 0 from CUMULATIVE_MATRIX.
  o.p().CALC_CONTROL.SEPARATE_PARTICLE = true;
  const std::vector<std::string> r = o.lines(4);
  ASSERT_EQ(r.size(), 16u);
  EXPECT_EQ(r[4], "      0.5000000000     0.0010000000    -1.2500000000    -0.0020000000     0.0000000000     0.0030000000");
  EXPECT_EQ(r[8], "      1.0000000000     1.5000000000     0.0000000000     0.0000000000");
}

TEST(StatusOpticsSections, NoActiveRowsNoDerivativesButAllSixFitRows) {
  Printout o;
  // With no active rows section 5 prints nothing, while section 2 still lists its 17 lines and
  // reports that the first 0 rows are active.
  o.p().CALC_CONTROL.FIT_ROW_COUNT = 0;
  EXPECT_EQ(o.section(5), "");
  const std::vector<std::string> r = o.lines(2);
  ASSERT_EQ(r.size(), 17u);
  EXPECT_EQ(r[2].substr(0, 60), "          Fit-Indizes, Sollwerte  -  davon sind die ersten 0");
}

// RESULT_BUFFER values 1..n as 0.5, 1.0, 1.5, ...
void fill_results(Program& p, int n) {
  // Result number k, stored at index k − 1, holds 0.5·k, so any printed value reveals its
  // position.
  for (int k = 1; k <= n; ++k) p.RESULT_BUFFER.values[static_cast<std::size_t>(k - 1)] = 0.5 * k;
}

TEST(StatusRingSections, RingSummaryExpandsTheEigenvaluesInACopy) {
  Printout o;
  Program& p = o.p();
  fill_results(p, 46);
  // Eigenvalue pairs at 23..30 of an incoming count of 29; the error budget at 35..46.
  const double pairs[8] = {0.6, 0.8, -2.0, 0.0, 0.0, 1.0, 3.0, 4.0};
  // Indices 22..29 are result numbers 23..30, the eigenvalue pairs.
  for (int k = 0; k < 8; ++k) p.RESULT_BUFFER.values[static_cast<std::size_t>(22 + k)] = pairs[k];
  p.CALC_CONTROL.RESULT_COUNT = 29;
  // The first 50 values are kept to show that section 6 expands the eigenvalues in a copy and
  // leaves the buffer and RESULT_COUNT untouched, so a second call prints the same golden text.
  const std::vector<double> kept(p.RESULT_BUFFER.values.begin(), p.RESULT_BUFFER.values.begin() + 50);
  EXPECT_EQ(o.section(6), golden("parade_ring_german.txt"));
  EXPECT_EQ(std::vector<double>(p.RESULT_BUFFER.values.begin(), p.RESULT_BUFFER.values.begin() + 50), kept);
  EXPECT_EQ(p.CALC_CONTROL.RESULT_COUNT, 29) << "a second call prints the same";
  EXPECT_EQ(o.section(6), golden("parade_ring_german.txt"));
}

TEST(StatusRingSections, RingSummaryWidensAChromaticityBelowMinusHundredAndMarksOneThatDoesNotExist) {
  for (const char language : {'D', 'E'}) {
    Printout o(language);
    Program& p = o.p();
    fill_results(p, 46);
    // Index 20 is result 21 (xih) and index 21 result 22 (xiv); the value below −100 needs the
    // wider field, and NO_VALUE prints "n.v." in German and "n/a" in English.
    p.RESULT_BUFFER.values[20] = -285.15;    // xih, as the momentum scan of a strong ring gives it
    p.RESULT_BUFFER.values[21] = NO_VALUE;   // xiv, where the closed orbit of a scan point was not found
    p.CALC_CONTROL.RESULT_COUNT = 29;
    const std::string all = o.section(6);
    const std::size_t at = all.find("xih =");
    ASSERT_NE(at, std::string::npos) << all;
    const std::string line = all.substr(at, all.find('\n', at) - at);
    EXPECT_EQ(line, language == 'D' ? "xih =-285.1500    xiv =    n.v." : "xih =-285.1500    xiv =     n/a") << line;
  }
}

TEST(StatusRingSections, CompressionAndNormalPeriodDecideTheLinesAfterTheSummary) {
  Printout o('E');
  Program& p = o.p();
  fill_results(p, 46);
  p.CALC_CONTROL.RESULT_COUNT = 29;
  p.CALC_CONTROL.COMPRESSION_STATE = 1;
  p.CALC_CONTROL.PERIOD_COUNT = 3;
  std::vector<std::string> r = o.lines(6);
  ASSERT_EQ(r.size(), 19u);
  EXPECT_EQ(r[18], "          the system listed here contains 3 revolutions it has been generated by compressing all "
                   "linear elements between multipoles to matrices");

  p.CALC_CONTROL.COMPRESSION_STATE = 3;
  p.RUN_FLAGS.normal_period = true;
  p.CALC_CONTROL.PERIOD_FIRST = 11;
  p.CALC_CONTROL.PERIOD_LAST = 24;
  p.CALC_CONTROL.SUPERPERIODS = 6;
  r = o.lines(6);
  ASSERT_EQ(r.size(), 27u);
  EXPECT_EQ(r[18], "          the elements  10 thru 23 represent a normal periode, the whole system is one of 6 superperiodes");
  EXPECT_EQ(r[19], " Closed-Orbit-Störung durch folgende Feld- und Justierfehler:");
  EXPECT_EQ(r[26], " they will be smaller anywhere else");
}

TEST(StatusRingSections, ClosedOrbitWorkingLineAndTuneScan) {
  Printout o;
  Program& p = o.p();
  // Section 7 prints X, X' from trajectory values 1 and 2, Y, Y' from 3 and 4, and the momentum
  // error from value 6.
  p.BEAM_STATE.start_trajectory = {1.5, -0.0025, -0.75, 0.00125, 0.0, 0.001};
  EXPECT_EQ(o.section(7),
            "\n          closed orbit bezogen auf die geometrische Sollbahn für einen Impulsfehler von dp/p = 0.001000\n"
            "                       X         X'                                       Y         Y'\n"
            "                      1.50000  -0.0025000                               -0.75000   0.0012500\n");

  fill_results(p, 29);
  // 29 results are 7 leading values plus two rows of eleven: dp/p runs 0.5 to 1.0 in steps of 1.5
  // (results 1 to 3), alpha-p values 2.0 to 3.5 are results 4 to 7, and r[6] begins with result 8.
  p.CALC_CONTROL.RESULT_COUNT = 29;  // 7 + 2 rows of eleven
  std::vector<std::string> r = o.lines(8);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[2], "          Arbeitslinie im Q-Diagramm von dp/p= 0.500 bis 1.000 alle1.5000  - alpha-p-Fkt:      2.000 "
                  "2.5000000     3.000 3.5000000");
  EXPECT_EQ(r[6], "            4.000000  4.500000   5.000000 5.500000000   6.000000 6.500000000  7.00000   7.5000000    "
                  "8.000000    8.500000     9.00000");

  // Section 9 ends with results 21 to 25 (10.5 to 12.5) in exponent form.
  p.CALC_CONTROL.RESULT_COUNT = 25;
  r = o.lines(9);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[8], " 0.105000E+02 0.110000E+02 0.115000E+02 0.120000E+02 0.125000E+02");

  // A count of 0 leaves section 8 with its headings and no values.
  p.CALC_CONTROL.RESULT_COUNT = 0;
  r = o.lines(8);
  EXPECT_EQ(r.back(), "          Arbeitslinie im Q-Diagramm von dp/p=") << "headings only";
}

// Particle sets: header numbers in 16-bit halves, then the points (D values each).
struct ParticleArea {
  Program& p;
  int next = 1;
  // Each set occupies four header slots, holding the eight 16-bit header numbers, then its values;
  // next moves past both and set_fill records the new end index.
  void set(std::array<int, 8> header, const std::vector<float>& values) {
    ParticleSetArea r(p.RESULT_BUFFER);
    r.set_header(next, header);
    for (std::size_t v = 0; v < values.size(); ++v) r.set_value(next + 4 + static_cast<int>(v), values[v]);
    next += 4 + static_cast<int>(values.size());
    r.set_fill(next);  // the end index
  }
};

// Coordinate c of point j is j + 0.001·c, so 2.003 is coordinate 3 of point 2; float rounding
// prints some as 2.0009999.
std::vector<float> points(int n, int d) {
  std::vector<float> v;
  for (int j = 1; j <= n; ++j)
    for (int c = 1; c <= d; ++c) v.push_back(static_cast<float>(j) + 0.001f * static_cast<float>(c));
  return v;
}

TEST(StatusParticleSets, PointsListedColumnByColumnPerSequence) {
  Printout o;
  Program& p = o.p();
  p.CALC_CONTROL.PERIOD_COUNT = 30;
  // Section 10 resets this tag to blanks, leaves the read index after the last set and sets the
  // particle dimension to 4.
  p.RESULT_BUFFER.set_tag("ISOH    ");
  ParticleArea area{p};
  area.set({7, 0, 4, 100, 4, 13, 0, 0}, points(7, 4));     // a cluster: one sequence, three lines
  area.set({12, 10, 1, 30, 4, 13, 0, 0}, points(12, 4));   // vazizailtonian: every third point
  EXPECT_EQ(o.section(10), golden("parade_particle_sets_german.txt"));
  EXPECT_EQ(p.RESULT_BUFFER.tag(), "        ");
  EXPECT_EQ(ParticleSetArea(p.RESULT_BUFFER).current(), area.next) << "the read index stands after the last set";
  EXPECT_EQ(p.PLOT_SETTINGS.PARTICLE_DIMENSION, 4);
}

TEST(StatusParticleSets, EmptyAreaAndSetsThatDoNotFitListNoPoints) {
  Printout o('E');
  Program& p = o.p();
  std::vector<std::string> r = o.lines(10);
  EXPECT_EQ(r.size(), 11u) << "the heading only";
  EXPECT_EQ(r[10], "          particle vector.   -   the rest is still undefinined");

  ParticleArea area{p};
  // Header number 5 is 5, which is no particle dimension, so the set shows its header line and
  // column heading but no points.
  area.set({3, 0, 4, 0, 5, 0, 0, 0}, points(3, 5));   // a dimension of 5 is no particle dimension
  r = o.lines(10);
  ASSERT_EQ(r.size(), 15u) << "header line and column heading, no points";
  EXPECT_EQ(r[12], " P-HAUFEN  -  header:    3    0    4    0    5    0    0    0");
}

TEST(StatusParticleSets, TwoAndSixDimensionalPointsShowTheirOwnCoordinates) {
  Printout o;
  Program& p = o.p();
  ParticleArea area{p};
  area.set({2, 0, 5, 0, 6, 135, 0, 0}, points(2, 6));
  area.set({3, 0, 6, 0, 2, 1, 0, 0}, points(3, 2));
  const std::vector<std::string> r = o.lines(10);
  ASSERT_EQ(r.size(), 23u);
  // Six values a point: its first four; two values a point: six points a line.
  EXPECT_EQ(r[16], " 1.0010000 1002.0000 1.0030000 1003.9999  |  2.0009999 2002.0001 2.0030000 2004.0000  |");
  EXPECT_EQ(r[22], " 1.0010000 1002.0000 2.0009999 2002.0001  |  3.0009999 3002.0000");
}

TEST(NumberField, AsManyDecimalsAsFitOrNines) {
  // Each case gives a value, a field width n and the exact text VAFORM must return.
  const struct {
    float x;
    int n;
    const char* text;
  } cases[] = {
      {1.5f, 9, "1.5000000"},   {-1.5f, 9, "-1.500000"},  {0.25f, 9, ".25000000"}, {-0.25f, 9, "-.2500000"},
      {0.0f, 9, ".00000000"},   {12345678.0f, 9, "12345678."}, {123456789.0f, 9, "99999999."},
      {-12345678.0f, 9, "-9999999."}, {0.5f, 4, ".500"},  {-0.5f, 4, "-.50"},       {99.99f, 4, "100."},
      {1000.0f, 4, "999."},     {1.0f, 3, "   "},          {1.0f, 17, "                 "},
  };
  // VAFORM fills n characters with as many decimals as fit, dropping the leading zero; too large a
  // value becomes nines (123456789 in 9 gives "99999999."), 99.99 in 4 rounds up to "100.", and
  // widths 3 and 17 give blanks only.
  for (const auto& c : cases) EXPECT_EQ(VAFORM(c.x, c.n), c.text) << c.x << " in " << c.n;
}

}  // namespace
}  // namespace tarvo::testing

// The RFQ cloud import: the worked example of the conversion, the parameter-line rules, and
// failures that leave particle, cloud and mode as they were.
#include <gtest/gtest.h>

#include <string>

#include "codes/codes_fixture.h"
#include "codes/rfq_cloud.h"
#include "optics/beam_definition.h"
#include "ring/cloud_allocation.h"

namespace tarvo::testing {
namespace {

// One point line: six fields of 16 columns.
std::string point(double a1, double a2, double a3, double a4, double a5, double a6) {
  // Each %16.8E field takes 16 columns for the values used here, so a line of six is 96 characters
  // and fits the buffer with its terminator.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%16.8E%16.8E%16.8E%16.8E%16.8E%16.8E", a1, a2, a3, a4, a5, a6);
  return buffer;
}

// All tests expect the mass number 12 set here to survive: the worked example still shows it after
// its mass lines, and no failing import may replace it.
struct RfqCloud : CodesFixture {
  RfqCloud() {
    KART(p, 12.0, 6.0);
    KBET(p, 10.0);
  }
  // Both units must be closed again after every import, whether it succeeded or failed. A failed
  // ASSERT on the open only leaves this helper, so the calling test still runs its own checks.
  void import(const std::string& parameters) {
    t.dir.write("rfq.par", parameters);
    fio::OpenOptions o;
    o.file = t.dir.file("rfq.par");
    ASSERT_EQ(p.units.open(73, o), 0);
    PARMTEQ_IMPORT(p, 73, 8);
    EXPECT_FALSE(p.units.inquire(73).opened);
    EXPECT_FALSE(p.units.inquire(8).opened);
  }
  // The remark after '!' must not become part of the file name, or the worked example could not
  // read its points.
  std::string points_line() const { return "punkte = " + t.dir.file("pts.dat") + "  ! the points\n"; }
};

TEST_F(RfqCloud, WorkedExampleFillsTheStartCloudAndSwitchesToClouds) {
  // Three lines: a full point, a blank line read as an all-zero point, and 100 right-aligned in
  // the first 16 columns.
  t.dir.write("pts.dat", point(0.1, 2.0, -0.2, 100, 10.0, 0.01) + "\n\n" + "             100\n");
  import("Masse = 40\n! masse = 40\nladung=6\n" + points_line());
  const CloudStore& s = p.CLOUD_STORE;
  ASSERT_EQ(s.count, 3);
  const CloudParticle& a = s.at(1, 1);
  // The first and third fields are scaled by 10 and the second and fourth by 1e-3: 0.1 gives 1.0,
  // 2.0 gives 0.002, and 100 gives 0.1.
  EXPECT_NEAR(a.x[0], 1.0, 1e-12);
  EXPECT_NEAR(a.x[1], 0.002, 1e-15);
  EXPECT_NEAR(a.x[2], -2.0, 1e-12);
  EXPECT_NEAR(a.x[3], 0.1, 1e-12);
  EXPECT_NEAR(a.x[4], -3.8408459, 1e-6);   // 10 degrees at β = 0.1 and 216.816 MHz
  EXPECT_NEAR(a.x[5], 0.0052632, 1e-7);    // 0.01 / (2 − β)
  EXPECT_EQ(s.at(1, 2).x, (std::array<double, 6>{}));  // a blank line
  EXPECT_NEAR(s.at(1, 3).x[0], 0.00001, 1e-15);       // "100" without a point: 0.000001 cm
  EXPECT_DOUBLE_EQ(s.at(1, 0).mass_number, 12.0);
  EXPECT_DOUBLE_EQ(p.BEAM_STATE.mass_number, 12.0);
  EXPECT_EQ(p.CALC_CONTROL.CALCULATION_MODE, 2);
  EXPECT_EQ(p.CALC_CONTROL.CLOUD_CHOICE, -1);
  EXPECT_TRUE(p.CALC_CONTROL.CLOUD_STALE);
  EXPECT_NE(output().find("     3 Punkte wurden gelesen und auf \"puma\" umgeschaltet."), std::string::npos) << output();
}

TEST_F(RfqCloud, EnergyAndFrequencySetTheParticleAndThePhaseLength) {
  t.dir.write("pts.dat", point(0, 0, 0, 0, 10.0, 0) + "\n" + point(0, 0, 0, 0, 0, 0) + "\n");
  import("energie = 48000\nfrequenz = 108.408\n" + points_line());
  // energie 48000 over the mass number 12 gives 4000 per nucleon, held here as 4e6.
  EXPECT_NEAR(p.BEAM_STATE.reference_record[PR_ENERGY], 4e6, 1.0);  // 4 MeV/u
  // velocity holds β in hundredths, so 10 degrees span 10·βc/(360·f)·1e-3, with the sign reversed.
  const double beta = p.BEAM_STATE.velocity / 100.0;
  EXPECT_NEAR(p.CLOUD_STORE.at(1, 1).x[4], -(beta * 299792458.0) / (360.0 * 108.408) * 0.001 * 10.0, 1e-9);
}

TEST_F(RfqCloud, FailuresChangeNothing) {
  // The store holds five particles after this, the first coordinate is marked 7.0 and the mode is
  // 0. Every failing case must leave exactly this state.
  REGENGOTT(p, 5, 0);
  const std::string two = point(1, 1, 1, 1, 1, 1) + "\n" + point(2, 2, 2, 2, 2, 2) + "\n";
  p.CLOUD_STORE.at(1, 1).x[0] = 7.0;
  const struct {
    const char* name;
    std::string points;
    std::string parameters;
    // A piece of the message the case must print, searched anywhere in that case's output.
    const char* shown;
  } cases[] = {
      {"bad line 2", point(1, 1, 1, 1, 1, 1) + "\n" + std::string(20, ' ') + "x\n" + point(1, 1, 1, 1, 1, 1) + "\n",
       "masse = 40\n" + points_line(), "Fehler in Zeile    2"},
      {"one line", point(1, 1, 1, 1, 1, 1) + "\n", "masse = 40\n" + points_line(), "keine Punktkoordinaten"},
      {"no mass", point(1, 1, 1, 1, 1, 1) + "\n", "masse = 0\n" + points_line(), "RFQ-Parameter unbrauchbar"},
      {"negative energy", point(1, 1, 1, 1, 1, 1) + "\n", "energie = -5\n" + points_line(), "RFQ-Parameter unbrauchbar"},
      // A particle without a charge has no rigidity; a value that is no finite number names its line
      // instead of leaving the old mass or charge in force.
      {"no charge", two, "ladung = 0\n" + points_line(), "masse=   12.0000     ladung=   0.00000"},
      {"mass NaN", two, "ladung = 6\nmasse = NaN\n" + points_line(), "Fehler in Zeile    2: masse = NaN"},
      {"charge Infinity", two, "ladung = Infinity ! fully stripped\n" + points_line(), "Fehler in Zeile    1: ladung"},
      {"mass no number", two, "masse = twelve\n" + points_line(), "Fehler in Zeile    1: masse = twelve"},
      {"coordinate NaN", point(1, 1, 1, 1, 1, 1) + "\n" + std::string(13, ' ') + "NaN\n", "masse = 40\n" + points_line(),
       "Fehler in Zeile    2"},
      {"last line cut inside its fields", two + point(1, 1, 1, 1, 1, 1).substr(0, 40), "masse = 40\n" + points_line(),
       "die Datei endet mitten in dieser Zeile"},
      {"missing file", "", "masse = 40\npunkte = " + t.dir.file("none.dat") + "\n", "none.dat"},
  };
  // The cases run in order on one program, so a case that changed the state would also fail every
  // later one. clear_output keeps each message search to its own case.
  for (const auto& c : cases) {
    clear_output();
    t.dir.write("pts.dat", c.points);
    import(c.parameters);
    EXPECT_DOUBLE_EQ(p.BEAM_STATE.mass_number, 12.0) << c.name;
    EXPECT_EQ(p.CLOUD_STORE.count, 5) << c.name;
    EXPECT_DOUBLE_EQ(p.CLOUD_STORE.at(1, 1).x[0], 7.0) << c.name;
    EXPECT_EQ(p.CALC_CONTROL.CALCULATION_MODE, 0) << c.name;
    EXPECT_NE(output().find(c.shown), std::string::npos) << c.name << "\n" << output();
  }
}

}  // namespace
}  // namespace tarvo::testing

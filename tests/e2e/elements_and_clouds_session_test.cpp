// Sessions typed in English on an emptied line: a dipole typed with its field, a multipole that the
// highest multipole order leaves off, a particle cloud whose compressed transport stops at an
// element the tracking cannot apply, and a cloud written behind a stripper.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"

namespace tarvo::e2e {
namespace {

struct ElementsAndClouds : ::testing::Test {
  ScratchFolder folder;
  // Runs the typed lines in English on an emptied line.
  std::string run(const std::string& typed) {
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'E'\nDELE,1,1000\n" + typed + "EXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

// The words of the line of `text` that begins with `head`; none when there is no such line.
std::vector<std::string> words_of_line(const std::string& text, const std::string& head) {
  for (const std::string& line : lines_of(text)) {
    if (line.rfind(head, 0) != 0) continue;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  }
  return {};
}

// Magnetic rigidity (T·m) of C-12 6+ at T MeV per u of its ion mass: p = m·√(T·(T + 2u)) (MeV/c,
// ion mass m in u), Bρ = p / (299.792458·Q).
double carbon_rigidity(double T) {
  const double u = 931.494043, m = 12.0 - 6.0 * 0.0005485799097053377;
  return m * std::sqrt(T * (T + 2.0 * u)) / (299.792458 * 6.0);
}

// A dipole typed with its field (and no radius, or another radius) bends on the reference
// particle's circle in that field, ρ = Bρ/B; a field that gives no circle refuses the line.
TEST_F(ElementsAndClouds, DipoleTypedWithItsFieldBendsOnTheCircleOfThatField) {
  const std::string out = run("KART,12,6\nKBET,-200\nINPU\n'B',0,5,0,30,0,60,30,1.5\n'B2',0,5,0,30,2000,60,30,1.5\n"
                              "'B4',0,5,0,30,0,60,30,0\n\nAELE,1,10\n");
  const double rho = 1000.0 * carbon_rigidity(200.0) / 1.5;
  EXPECT_NEAR(rho, 2856.0, 0.05);
  for (const char* head : {"    1: B ", "    2: B2 "}) {
    const std::vector<std::string> w = words_of_line(out, head);
    ASSERT_GE(w.size(), 7u) << head << "\n" << out;
    EXPECT_NEAR(std::stod(w[6]), rho, 1e-4) << head;
  }
  EXPECT_TRUE(has_lines(out, " --- dipole B2: instead of the radius    2000.000 mm that of the field   1.5000 T:    2856.027 mm\n"))
      << out;
  EXPECT_TRUE(has_lines(out, " +++ error: dipole B4 not taken: its field   0.0000 T gives no radius (field 0 or no particle)\n"))
      << out;
  EXPECT_TRUE(words_of_line(out, "    3: B4 ").empty()) << out;
  // Two arcs of 30 degrees on that radius (1495.4 mm each).
  const std::vector<std::string> length = words_of_line(out, " The length of this segment is");
  ASSERT_EQ(length.size(), 8u) << out;
  EXPECT_NEAR(std::stod(length[6]), 2.0 * rho * M_PI / 6.0, 1e-3);
}

// The example system computes with multipoles up to order 3: an octupole typed later is named at
// once and counted under the element list, until MORD lets it act.
TEST_F(ElementsAndClouds, MultipoleThatTheHighestOrderLeavesOffIsNamed) {
  const std::string out = run("MORD,3\nINPU,'O',0,21,4,0,0.001,30,30\n'S',0,21,3,0,0.001,30,30\n\nAELE,1,10\n"
                              "MORD,4\nAELE,1,10\n");
  EXPECT_TRUE(has_lines(out, " +++ warning: multipole O of order 4 acts only from ==>MORD,4 on; MORD is 3 - it does nothing\n"))
      << out;
  EXPECT_EQ(occurrences(out, "+++ warning: multipole"), 1) << "the sextupole acts";
  EXPECT_EQ(occurrences(out, " --- multipoles above order 3 (==>MORD) are off:     1 in this listing do nothing\n"), 1) << out;
  EXPECT_EQ(occurrences(out, "are off:"), 1) << "none after MORD,4";
}

// The tracking through the compressed line cannot apply a horizontal degrader: it says so in the
// session's language, and there is then no end cloud to list or to write.
TEST_F(ElementsAndClouds, CloudThatWasNotTransportedIsNeitherListedNorWritten) {
  const std::string out = run("KART,12,6\nKBET,-100\nINPU,'D1',0,2,1,1000,0\n'G',0,35,1,-10,0,0,0\n'D2',0,2,1,1000,0\n\n"
                              "WOLKE,100\nPUMA,1\nAUSG\nTEST,18,1\n");
  EXPECT_TRUE(has_lines(out,
                        " enter command: AUSG\n"
                        " +++ error: the tracking through the compressed system cannot apply G (    2) of type 35\n"
                        " +++ error: the cloud was not transported (see above) - there is no end cloud\n"
                        " enter command: TEST,18,1\n"
                        " +++ error: the cloud was not transported (see above) - there is no end cloud\n"))
      << out;
  EXPECT_EQ(out.find("Fehler"), std::string::npos) << out;
  EXPECT_EQ(out.find("minima:"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(folder.path / "Wolke.dat"));
}

// Behind a stripper to charge state 4 that takes 20 MeV/u, the cloud file gives every particle the
// charge state and energy it has at the end, whether the cloud was tracked through the line or
// through its compressed form.
TEST_F(ElementsAndClouds, CloudWrittenBehindAStripperHasTheParticlesNewChargeAndEnergy) {
  for (const char* turns : {"-1", "1"}) {
    SCOPED_TRACE(turns);
    const std::string out = run(std::string("KART,12,6\nKBET,-100\nINPU,'D1',0,2,1,1000,0\n'S',0,33,1,0,-20,0,4\n"
                                            "'D2',0,2,1,1000,0\n\nWOLKE,100\nPUMA,") +
                                turns + "\nTEST,18,1\n");
    EXPECT_TRUE(has_lines(out, " Wolke (  100) exportiert: Z=   0. zeta=   4. A=  12.00000 E=  80.00000 dp/p= 0.0000000\n"))
        << out;
    const std::vector<std::string> lines = lines_of(folder.read("Wolke.dat"));
    int particles = 0;
    for (const std::string& line : lines) {
      if (line.empty() || line[0] == '!' || line[0] == '(' || line.find("Teilchen") != std::string::npos) continue;
      std::istringstream in(line);
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      ASSERT_GE(v.size(), 10u) << line;
      EXPECT_EQ(v[7], 4.0) << line;
      EXPECT_EQ(v[8], 12.0) << line;
      EXPECT_EQ(v[9], 80e6) << line;
      ++particles;
    }
    EXPECT_EQ(particles, 101);
  }
}

}  // namespace
}  // namespace tarvo::e2e

// A ring session as a macro file, run by the built program on the terminal in both dialog
// languages: a FODO ring of 16 cells typed with the element input, the ring summary, a momentum
// scan, a resonance coefficient, a particle cloud and its phase mixing. Sessions that run the
// commands needing the tunes in different orders all list the ring's whole tunes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_tarvo.h"
#include "support/textbook_tunes.h"

namespace tarvo::e2e {
namespace {

struct RingSession : ::testing::Test {
  ScratchFolder folder;
  std::string run(const std::string& language) {
    folder.write("ring.mak", e2e_data("ring_session.mak"));
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "LANG,'" + language + "'\n@ring.mak\nEXIT\n", folder.path);
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    return r.output;
  }
};

TEST_F(RingSession, InGerman) {
  const std::string out = run("D");
  EXPECT_EQ(occurrences(out, " Cosmx="), 1) << out;
  EXPECT_EQ(occurrences(out, " Chromatizität (dQ/Q)/(dp/p): xih ="), 1);
  EXPECT_EQ(occurrences(out, " Closed Orbit:   0.000  0.000000   0.000  0.000000   0.000  0.000000     0"), 1);
  EXPECT_EQ(occurrences(out, "Betrag :   1.0000000   1.0000000   1.0000000   1.0000000"), 1);
  EXPECT_EQ(occurrences(out, "   dp/p        Qh        Qv        gammat   (delta)"), 1);
  EXPECT_EQ(occurrences(out, "\n    0.00000   "), 1);
  EXPECT_EQ(occurrences(out, " -  3*qh + 0*qv =10 - |k|="), 1);
  EXPECT_EQ(occurrences(out, " Wolke (  100) erzeugt: Z="), 1);
  // SYNC in cloud mode mixes the cloud and lists nothing.
  EXPECT_EQ(occurrences(out, " Cosmx="), 1);
  EXPECT_EQ(occurrences(out, "+++"), 0) << out;
}

TEST_F(RingSession, InEnglish) {
  const std::string out = run("E");
  EXPECT_EQ(occurrences(out, " cosmx="), 1) << out;
  EXPECT_EQ(occurrences(out, " chromaticity (dQ/Q)/(dp/p):  xih ="), 1);
  EXPECT_EQ(occurrences(out, " closed orbit:   0.000  0.000000   0.000  0.000000   0.000  0.000000     0"), 1);
  EXPECT_EQ(occurrences(out, "absolute value :   1.0000000   1.0000000   1.0000000   1.0000000"), 1);
  EXPECT_EQ(occurrences(out, "   dp/p        Qh        Qv        gammat   (delta)"), 1);
  EXPECT_EQ(occurrences(out, "\n    0.00000   "), 1);
  EXPECT_EQ(occurrences(out, " -  3*qh + 0*qv =10 - |k|="), 1);
  EXPECT_EQ(occurrences(out, " Wolke (  100) erzeugt: Z="), 1);
  // SYNC in cloud mode mixes the cloud and lists nothing.
  EXPECT_EQ(occurrences(out, " cosmx="), 1);
  EXPECT_EQ(occurrences(out, "+++"), 0) << out;
}

// A separated-function ring of 12 cells (QF, drift, 15° sector dipole, drift, QD, drift, dipole,
// drift) with the tunes 1.6589 / 2.1410, typed as a macro. Every session runs the commands that
// need the tunes in its own order, as the first ring commands of a fresh program: the summary,
// the momentum scan, the resonance coefficient, the compressed line and the fixed-point analysis
// all list the tunes that the textbook matrices of the ring give, to their print precision.
TEST(RingTunes, EveryOrderOfTheCommandsListsTheWholeTunes) {
  using testing::RingElement;
  std::vector<RingElement> ring;
  std::ostringstream macro;
  macro << "LANG,'E'\nKART,12,6\nKBET,-40\nKEMI,10,10\nDIM6\nDELE,1,1000\nINPU,";
  for (int n = 0; n < 12; ++n)
    for (const RingElement& e : {RingElement{3, 200, -0.0016}, {2, 300, 0}, {5, 15, 2000}, {2, 300, 0},
                                 RingElement{3, 200, 0.0019}, {2, 300, 0}, {5, 15, 2000}, {2, 300, 0}}) {
      ring.push_back(e);
      macro << "'E',0," << e.type << ",1," << e.p4 << "," << e.p5 << "\n";
    }
  macro << "*\n";
  const double Qh = testing::textbook_tune(ring, 1), Qv = testing::textbook_tune(ring, 2);
  ASSERT_NEAR(Qh, 1.6589, 1e-4);
  ASSERT_NEAR(Qv, 2.1410, 1e-4);

  // Every value after `label` in `text`, read from a field of `width` characters.
  auto values = [](const std::string& text, const std::string& label, std::size_t width) {
    std::vector<double> v;
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
      v.push_back(std::stod(text.substr(at + label.size(), width)));
    return v;
  };
  // The two tunes of every listing, each within half a unit of its last printed digit.
  auto expect_tunes = [&](const std::string& text, const std::string& h, const std::string& v, std::size_t width,
                          double unit, std::size_t count) {
    const std::vector<double> qh = values(text, h, width), qv = values(text, v, width);
    EXPECT_EQ(qh.size(), count) << h << "\n" << text;
    EXPECT_EQ(qv.size(), count) << v;
    for (double q : qh) EXPECT_NEAR(q, Qh, unit / 2.0 + 1e-12) << h;
    for (double q : qv) EXPECT_NEAR(q, Qv, unit / 2.0 + 1e-12) << v;
  };
  const std::string scan = "QDIA,0,0.001,0.001\n", resonance = "RKOF,3,0,5\n", summary = "SYNC\n";
  const std::string sessions[] = {
      scan + resonance + summary,
      resonance + summary + scan,
      summary + scan + resonance,
      "KOMP,2\n" + summary + "EXPA\nKOMP,3\n" + summary + "EXPA\nKOMP,1\n" + summary + "EXPA\n" + resonance,
      "FIXI,100,1,50\n",
      scan + resonance + "FIXI,100,1,50\n",
  };
  for (const std::string& commands : sessions) {
    SCOPED_TRACE(commands);
    ScratchFolder folder;
    folder.write("ring.mak", macro.str());
    const RunResult r = run_tarvo(TARVO_BINARY, {"--terminal"}, "@ring.mak\n" + commands + "EXIT\n", folder.path);
    const std::string& out = r.output;
    const auto occurrences_of = [&](const std::string& command) {
      std::size_t n = 0;
      for (std::size_t at = commands.find(command); at != std::string::npos; at = commands.find(command, at + 1)) ++n;
      return n;
    };
    expect_tunes(out, ",qh=", ",qv=", 7, 1e-4, occurrences_of(summary));
    expect_tunes(out, " qh=", " qv=", 6, 1e-3, occurrences_of(resonance));
    // The scan's first point, dp/p = 0: "    0.00000" and the two tunes in F10.5.
    const std::vector<double> first_points = values(out, "\n    0.00000", 10);
    EXPECT_EQ(first_points.size(), occurrences_of(scan));
    for (std::size_t at = out.find("\n    0.00000"); at != std::string::npos; at = out.find("\n    0.00000", at + 1)) {
      EXPECT_NEAR(std::stod(out.substr(at + 12, 10)), Qh, 0.5e-5 + 1e-12);
      EXPECT_NEAR(std::stod(out.substr(at + 22, 10)), Qv, 0.5e-5 + 1e-12);
    }
    if (commands.find("FIXI") != std::string::npos)
      expect_tunes(folder.read("fixi.lis"), " Qh=", " Qv=", 7, 1e-4, 1);
  }
}

}  // namespace
}  // namespace tarvo::e2e

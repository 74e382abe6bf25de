// The ring and particle-cloud commands through the dispatcher: the tune fit with its messages, the
// momentum-scan listing, the random seed, the cloud generator and the histogram bins; the fixed
// points of a compressed ring.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "dispatcher_driver.h"
#include "interp/file_slots.h"
#include "model/preparation_pass.h"
#include "model/phase_display.h"
#include "support/textbook_tunes.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

// A thick-lens FODO ring of 16 cells (quadrupoles of 200 mm with strengths kf and kd, drifts of
// 800 mm), carbon 12 (6+) at 30 % of c, six-dimensional optics, the first cell the normal period.
void fodo_ring(DispatcherDriver& d, double kf, double kd) {
  d.start(false);
  Program& p = d.p;
  p.CALC_CONTROL = CalcControl{};
  p.FIT_CONSTRAINTS = FitConstraints{};
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
  auto add = [&](int type, double p4, double p5) {
    const int i = ++t.count;
    t.clear_element(i);
    t.type(i) = type;
    t.param(i, 4) = p4;
    t.param(i, 5) = p5;
  };
  for (int n = 0; n < 16; ++n) {
    add(3, 200.0, kf);
    add(2, 800.0, 0.0);
    add(3, 200.0, kd);
    add(2, 800.0, 0.0);
  }
  CalcControl& c = p.CALC_CONTROL;
  c.END_ELEMENT = t.count;
  c.CALC_DIMENSION = 6;
  c.PERIOD_FIRST = 2;
  c.PERIOD_LAST = 5;
  p.BEAM_STATE.charge_state = 6.0;
  p.BEAM_STATE.mass_number = 12.0;
  p.BEAM_STATE.velocity = 30.0;
  p.BEAM_STATE.horizontal_emittance = 10.0;
  p.BEAM_STATE.vertical_emittance = 10.0;
  for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
  VARUS(p);
}

TEST(RingCommands, TuneFitThenSummary) {
  DispatcherDriver d("TUNE,3.2,2.3\n");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  d.run();
  EXPECT_FALSE(d.shows_line(" +++ Fehler: Zahl der Variablen ist 2 und nicht 2"));
  EXPECT_EQ(d.count(" Cosmx="), 1) << d.output();
  EXPECT_EQ(d.count(",Qh= 3.2"), 1) << d.output();
  EXPECT_EQ(d.count(" Closed Orbit:"), 1);
}

// The periodic β (mm) of plane 1 or 2 at the start of a ring, from its textbook one-turn matrix.
double periodic_beta(const ElementTable& t, int plane) {
  testing::M2 M;
  for (const testing::RingElement& e : testing::ring_of(t)) M = M.after(testing::textbook_matrix(e, plane));
  const double c = (M.m11 + M.m22) / 2.0;
  return std::fabs(M.m12) / std::sqrt(1.0 - c * c);
}

std::string f7_3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%7.3f", v);
  return text;
}

TEST(RingCommands, TheSummarySaysWhenTheMatchedBeamReplacesTheStartBeam) {
  // A start ellipse of 2 mm half-width in both planes; the matched beam of the ring has the
  // half-widths √(β·ε/1000) of its periodic β at the start (ε = 10 mm·mrad).
  DispatcherDriver d("KELL,4,0,4,0,0,0\nSYNC\nSYNC\n", "E");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  const std::string x = f7_3(std::sqrt(periodic_beta(t, 1) * 10.0 / 1000.0));
  const std::string y = f7_3(std::sqrt(periodic_beta(t, 2) * 10.0 / 1000.0));
  EXPECT_TRUE(d.shows_line(" --- start beam := matched beam: x  2.000 ->" + x + ", y  2.000 ->" + y +
                           " mm (SAVS keeps, LESS restores)"))
      << d.output();
  // The second summary finds the matched beam in place: nothing is replaced, nothing said.
  EXPECT_EQ(d.count(" --- start beam := matched beam"), 1);
}

TEST(RingCommands, QuadrupolesOfOneSignAreRefusedWithoutSummary) {
  DispatcherDriver d("TUNE,3.2,2.3\n");
  fodo_ring(d, 2.2e-3, 1.0e-3);
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: Zahl der Variablen ist 1 und nicht 2")) << d.output();
  EXPECT_EQ(d.count(" Cosmx="), 0);
}

TEST(RingCommands, MomentumScanListing) {
  DispatcherDriver d("QDIA,-0.01,0.01,0.0005\nQDIA,0,0,0.001\n");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  d.run();
  EXPECT_EQ(d.count("   dp/p        Qh        Qv        gammat   (delta)\n"), 2);
  // 41 steps and one step. A ring without dipoles has no transition gamma: it and its
  // difference are listed as not available.
  EXPECT_EQ(d.count("\n    0.00000   "), 2) << d.output();
  const std::string out = d.output();
  const std::size_t at = out.find("\n    0.00000   ");
  const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  EXPECT_EQ(line.size(), 51u);
  EXPECT_EQ(line.substr(31), "      n.v.      n.v.");
  EXPECT_EQ(d.count("\n   -0.01000   "), 1);
  EXPECT_EQ(d.count("\n    0.01000   "), 1);
  // The heading and 41 lines of 51 columns, dp/p rising by the step.
  const std::string heading = "   dp/p        Qh        Qv        gammat   (delta)\n";
  std::size_t from = out.find(heading) + heading.size();
  int lines = 0;
  for (std::size_t end = out.find('\n', from); end != std::string::npos && end - from == 51; end = out.find('\n', from)) {
    EXPECT_NEAR(std::stod(out.substr(from, 11)), -0.01 + 0.0005 * lines, 1e-9) << lines;
    ++lines;
    from = end + 1;
  }
  EXPECT_EQ(lines, 41);

  // Every scan sets the isochronism diagram (window 4) over its own range, with room of a step on
  // each side: the last one scanned dp/p = 0 alone. Without dipoles gamma-t does not change, and
  // the flat curve gets a band of 0.01 on each side, widened by a tenth of its height.
  const PhaseWindowState& w = d.p.PHASE_WINDOW;
  EXPECT_TRUE(w.opened);
  const auto& r = w.ranges[4];
  EXPECT_FLOAT_EQ(r[0], -0.001f);
  EXPECT_FLOAT_EQ(r[2], 0.002f);
  EXPECT_FLOAT_EQ(r[1], -0.012f);
  EXPECT_FLOAT_EQ(r[3], 0.024f);
  EXPECT_EQ(d.p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[4], (std::array<std::int32_t, 2>{7, 6}));
  // The points without a gamma-t are not drawn: no word of the picture holds the "no value" mark.
  for (const std::int32_t word : d.p.DISPLAY_LIST.page) EXPECT_NE(word, std::bit_cast<std::int32_t>(3.33e33f));
}

// A row that does not fit into the result buffer is refused with an error line; step 0 scans one
// point.
TEST(RingCommands, OverlongScanIsRefusedAndStepZeroScansOnePoint) {
  DispatcherDriver d("QDIA,-0.01,0.01,0.000001\nQDIA,0.002,0.01,0\n");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  d.run();
  EXPECT_TRUE(d.shows_line(" +++ Fehler: der Impuls-Scan braucht mehr Plätze als der Puffer hat; weniger Punkte wählen"))
      << d.output();
  EXPECT_EQ(d.count("   dp/p        Qh        Qv        gammat   (delta)\n"), 1);
  EXPECT_EQ(d.count("\n    0.00200   "), 1);
  EXPECT_EQ(d.p.RING_STATE.scan.last_slot, 7 + 11);
}

TEST(RingCommands, SeedCloudAndBins) {
  DispatcherDriver d("KZUF,-777\nBIN,400\nWOLKE,100,12,2,5\nBIN,0,0\n");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  d.p.BEAM_STATE.start_time = 0.5;
  d.run();
  EXPECT_EQ(d.p.CALC_CONTROL.RANDOM_SEED, 777);
  EXPECT_EQ(d.p.CLOUD_STORE.count, 100);
  EXPECT_EQ(d.p.BEAM_STATE.start_time, 0.0);
  EXPECT_TRUE(d.p.CALC_CONTROL.CLOUD_STALE);
  EXPECT_EQ(d.p.PLOT_SETTINGS.HISTOGRAM_BINS, 1);
  EXPECT_EQ(d.p.PLOT_SETTINGS.COUNTS_PER_BIN, 1);
  EXPECT_NE(d.output().find(" Wolke (  100) erzeugt:"), std::string::npos);
}

// A ring compressed for three turns: a linear turn at Qh = 1/3 + 0.002 (β = 10 m, α = 0) and
// Qv = 0.21, then a thin sextupole of strength k; started at x0.
void three_turn_ring(DispatcherDriver& d, double k, double x0) {
  d.start(false);
  Program& p = d.p;
  ElementTable& t = p.ELEMENT_TABLE;
  const double mu = 2.0 * std::numbers::pi * (1.0 / 3.0 + 0.002), muy = 2.0 * std::numbers::pi * 0.21, beta = 10000.0;
  ExternalMatrices& m = p.EXTERNAL_MATRICES;
  m.at(1, 1, 1) = m.at(1, 2, 2) = std::cos(mu);
  m.at(1, 1, 2) = beta * std::sin(mu);
  m.at(1, 2, 1) = -std::sin(mu) / beta;
  m.at(1, 3, 3) = m.at(1, 4, 4) = std::cos(muy);
  m.at(1, 3, 4) = beta * std::sin(muy);
  m.at(1, 4, 3) = -std::sin(muy) / beta;
  t.count = 3;
  for (int i = 1; i <= 3; ++i) t.clear_element(i);
  t.type(1) = 1;
  t.type(2) = 12;
  t.subtype(2) = 1;
  t.type(3) = 21;
  t.subtype(3) = 3;
  t.param(3, 5) = k;
  CalcControl& c = p.CALC_CONTROL;
  c.END_ELEMENT = 3;
  c.CALC_DIMENSION = 6;
  for (int i = 1; i <= 4; ++i) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(i)] = i % 2 == 1 ? 100.0f : 0.01f;
  BeamState& b = p.BEAM_STATE;
  b.S(1, 1) = b.S(3, 3) = beta / 1000.0;
  b.S(2, 2) = b.S(4, 4) = 1.0 / (1000.0 * beta);
  b.start_trajectory[0] = x0;
  RPMOD_PLANES(p, 1, 1, 0);
  VARUS(p);
  c.COMPRESSION_STATE = 1;
  c.PERIOD_COUNT = 3;
}

TEST(RingCommands, FixedPointsOfTheCompressedRing) {
  DispatcherDriver d("AFIX\n");
  three_turn_ring(d, 1.0e-7, 48.0);
  d.run();
  EXPECT_TRUE(d.shows_line("  3 INstabile Fixpunkte:")) << d.output();
  EXPECT_TRUE(d.shows_line(" FIXPUNKT  x[mm]   x'[mrad]      y[mm]   y'[mrad]"));
  // Listed turn by turn: three passes of one point each, the fixed point first.
  EXPECT_EQ(d.count("\n   1:     49.4"), 1);
  EXPECT_EQ(d.count("\n   1:   "), 3);
  EXPECT_TRUE(d.p.CALC_CONTROL.RESULTS_STALE);

  DispatcherDriver stable("AFIX\n");
  three_turn_ring(stable, 0.0, 0.0);
  stable.run();
  EXPECT_TRUE(stable.shows_line("  3   stabile Fixpunkte:")) << stable.output();

  DispatcherDriver uncompressed("AFIX\n");
  three_turn_ring(uncompressed, 0.0, 0.0);
  uncompressed.p.CALC_CONTROL.COMPRESSION_STATE = 0;
  uncompressed.run();
  EXPECT_TRUE(uncompressed.shows_line(" +++ Fehler: fixi geht nur bei komprimierten Strukturen (==>komp)"));
}

// The command scans two points like any row, also on a compressed line (where the ring
// parameters take a shortcut of their own).
TEST(RingCommands, TwoPointScanOfACompressedRingIsListed) {
  DispatcherDriver d("QDIA,-0.0005,0.0005,0.001\n");
  three_turn_ring(d, 1.0e-7, 0.0);
  d.run();
  EXPECT_EQ(d.count("   dp/p        Qh        Qv        gammat   (delta)\n"), 1) << d.output();
  EXPECT_EQ(d.count("\n   -0.00050   "), 1) << d.output();
  EXPECT_EQ(d.count("\n    0.00050   "), 1);
  EXPECT_EQ(d.p.RING_STATE.scan.last_slot, 7 + 2 * 11);
}

// A ring of 12 cells QF, drift, 15° sector dipole, drift, QD, drift, dipole, drift, compressed
// by KOMP for 100 turns. Its matrices are made on momentum: they give the tunes of dp/p = 0 at
// every momentum. The scan lists the row of dp/p = 0 with the whole ring's tunes (the textbook
// matrices of the uncompressed ring, found before the compression) and the other rows as not
// available, and says why.
TEST(RingCommands, ScanOfACompressedRingListsNoTunesOffItsMomentum) {
  DispatcherDriver d("KOMP,100\nQDIA,-0.002,0.002,0.002\n", "E");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  ElementTable& t = d.p.ELEMENT_TABLE;
  t.count = 1;
  for (int n = 0; n < 12; ++n)
    for (const double k : {-2.2e-3, 2.2e-3}) {
      for (const auto& [type, p4, p5] : {std::array<double, 3>{3, 200.0, k}, {2, 400.0, 0.0}, {5, 15.0, 1528.0}, {2, 400.0, 0.0}}) {
        const int i = ++t.count;
        t.clear_element(i);
        t.type(i) = static_cast<int>(type);
        t.param(i, 4) = p4;
        t.param(i, 5) = p5;
      }
    }
  CalcControl& c = d.p.CALC_CONTROL;
  c.END_ELEMENT = t.count;
  c.PERIOD_FIRST = 2;
  c.PERIOD_LAST = 9;
  VARUS(d.p);
  const double Qh = testing::textbook_tune(testing::ring_of(t), 1), Qv = testing::textbook_tune(testing::ring_of(t), 2);
  ASSERT_NEAR(Qh, 3.362, 1e-3);
  d.run();
  ASSERT_EQ(c.COMPRESSION_STATE, 1) << d.output();
  char on[64];
  std::snprintf(on, sizeof on, "    0.00000%10.5f%10.5f       n/a       n/a", Qh, Qv);
  EXPECT_TRUE(d.shows_line(on)) << d.output();
  EXPECT_TRUE(d.shows_line("   -0.00200       n/a       n/a       n/a       n/a"));
  EXPECT_TRUE(d.shows_line("    0.00200       n/a       n/a       n/a       n/a"));
  EXPECT_TRUE(d.shows_line(" --- note: the line is compressed (KOMP); its matrices hold the optics at dp/p =  0.00000 only:"));
  EXPECT_TRUE(d.shows_line("     the tunes at other momenta are n/a (EXPA gives the whole line back)"));
}

TEST(RingCommands, FixedPointAnalysisWaitsForClicks) {
  DispatcherDriver d("FIXI,100,1,50\n");
  three_turn_ring(d, 1.0e-7, 48.0);
  int unit = 0;
  INIT_SETNAME(d.p, 18, d.t.dir.file("fixi.lis"), unit);
  d.run();
  EXPECT_TRUE(d.shows_line(" --- Start fixi,   100,  1,  50")) << d.output();
  EXPECT_TRUE(d.p.RING_STATE.run.open) << "the input ended while the analysis waited for a click";
  EXPECT_EQ(d.p.RING_STATE.run.state, 1);
}

// The fixed-point analysis compresses the ring for three turns and takes its tunes and the
// resonance tunes from the compressed line: the whole tunes of the ring (2.3801 in both planes, as
// the textbook matrices give them) and the nearest third-integer 7/3, whatever tune an earlier
// command left behind.
TEST(RingCommands, FixedPointAnalysisTakesTheWholeTunesOfTheRing) {
  DispatcherDriver d("FIXI,100,1,50\n");
  fodo_ring(d, -2.2e-3, 2.2e-3);
  int unit = 0;
  INIT_SETNAME(d.p, 18, d.t.dir.file("fixi.lis"), unit);
  const double Q = testing::textbook_tune(testing::ring_of(d.p.ELEMENT_TABLE), 1);
  ASSERT_NEAR(Q, 2.3801, 1e-4);
  d.p.BEAM_STATE.TUNE_COUNTS = {7.9, 0.4};
  d.run();
  const FixiRun& r = d.p.RING_STATE.run;
  ASSERT_TRUE(r.open) << d.output();
  for (std::size_t plane = 0; plane < 2; ++plane) {
    EXPECT_NEAR(r.Q0[plane], Q, 1e-8) << plane;
    EXPECT_NEAR(r.QR[plane], 7.0 / 3.0, 1e-12) << plane;
  }
}

TEST(RingCommands, BinsKeepTheirProduct) {
  DispatcherDriver d("BIN,400\n");
  d.start(false);
  d.run();
  EXPECT_EQ(d.p.PLOT_SETTINGS.HISTOGRAM_BINS, 256);
  EXPECT_EQ(d.p.PLOT_SETTINGS.COUNTS_PER_BIN, 781);
}

}  // namespace
}  // namespace tarvo

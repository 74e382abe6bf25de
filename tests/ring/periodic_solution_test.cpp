// The periodic solution, the closed orbit and the ring parameters against textbook formulas of the
// thin-lens FODO ring and of the periodic dispersion of 3×3 matrices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "ring/compression.h"
#include "model/constants.h"
#include "online/device_access.h"
#include "ring/ring_line.h"
#include "ring/momentum_scan.h"
#include "ring/resonance_coefficients.h"
#include "ring/ring_parameters.h"
#include "ring/ring_services.h"

namespace tarvo::testing {
namespace {

using Vector = std::array<double, 100>;

struct PeriodicSolution : RingLine {
  Vector w{};
  int count = 0, fx = -1, fy = -1;
  void solve(const char* mode = " ") {
    w.fill(-7.0);
    COSM(p, mode, w, count, fx, fy, static_cast<int>(w.size()));
  }
  double slot(int s) const { return w[static_cast<std::size_t>(s - 1)]; }
};

TEST_F(PeriodicSolution, ThinFodoRingGivesTextbookTunesAndBeta) {
  for (int n : {1, 4, 7}) {
    SCOPED_TRACE(n);
    cells = n;
    table.count = 1;
    build();
    solve();
    const double Q = n * mu() / (2.0 * PI);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(fx, 1);
    EXPECT_EQ(fy, 1);
    EXPECT_NEAR(slot(5), Q, 1e-9);
    EXPECT_NEAR(slot(11), Q, 1e-9);
    EXPECT_NEAR(slot(2), Q * 360.0, 1e-6);
    EXPECT_NEAR(slot(13), beta_F(), 1e-6);
    EXPECT_NEAR(slot(14), 0.0, 1e-9);
    EXPECT_NEAR(slot(16), 0.0, 1e-9);
    EXPECT_NEAR(slot(15), 2.0 * L * (1.0 - std::sin(mu() / 2.0)) / std::sin(mu()), 1e-6);
    EXPECT_EQ(b.TUNE_COUNTS[0], slot(5));
    EXPECT_EQ(b.PERIODIC_TWISS[0], slot(13));
  }
}

TEST_F(PeriodicSolution, UnstablePlaneKeepsPresetTuneAndGivesNonPositiveBeta) {
  f = 400.0;  // L/2f > 1: no stable motion
  build();
  solve();
  EXPECT_EQ(fx, 0);
  EXPECT_EQ(fy, 0);
  EXPECT_EQ(slot(5), NO_VALUE);
  EXPECT_EQ(slot(2), NO_VALUE);
  EXPECT_GT(std::fabs(slot(1)), 1.0);
  EXPECT_LE(slot(13), 0.0);
  EXPECT_EQ(b.TUNE_COUNTS[0], 0.0);
}

TEST_F(PeriodicSolution, FourDimensionalOpticsHasNoCompaction) {
  build(5.0);
  c.CALC_DIMENSION = 4;
  p.RING_STATE.W = {};
  solve();
  EXPECT_EQ(slot(6), NO_VALUE);
  EXPECT_EQ(slot(12), NO_VALUE);
  EXPECT_EQ(fx, 1);
}

TEST_F(PeriodicSolution, WiderVectorThanTwentySlotsIsRequired) {
  build();
  std::array<double, 19> small{};
  EXPECT_EQ(COSM(p, " ", small, count, fx, fy, 19), 1);
  EXPECT_EQ(count, 12);
}

// The 3×3 matrices (x, x', δ) of the textbook: drift, thin lens and sector dipole.
using M3 = std::array<std::array<double, 3>, 3>;
M3 mul(const M3& A, const M3& B) {
  M3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[i][j] += A[i][k] * B[k][j];
  return C;
}
M3 thin(double k) { return {{{1, 0, 0}, {k, 1, 0}, {0, 0, 1}}}; }
M3 sector(double theta, double rho) {
  const double c = std::cos(theta), s = std::sin(theta);
  return {{{c, rho * s, rho * (1 - c)}, {-s / rho, c, s}, {0, 0, 1}}};
}

TEST_F(PeriodicSolution, DispersionCompactionAndTransitionOfASectorDipoleRing) {
  const double degrees = 360.0 / (2.0 * cells);
  build(degrees);
  solve();
  ASSERT_EQ(fx, 1);
  // The periodic solution of the textbook matrices and the integral (1/C)∮D/ρ ds.
  const double theta = degrees * PI / 180.0, rho = L / theta;
  const M3 half = thin(-1.0 / (2.0 * f)), quad = thin(1.0 / f), bend = sector(theta, rho);
  const M3 cell = mul(half, mul(bend, mul(quad, mul(bend, half))));
  M3 turn = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (int n = 0; n < cells; ++n) turn = mul(cell, turn);
  const double a = 1 - turn[0][0], bb = -turn[0][1], cc = -turn[1][0], d = 1 - turn[1][1];
  const double det = a * d - bb * cc;
  const double D0 = (d * turn[0][2] - bb * turn[1][2]) / det, Dp0 = (-cc * turn[0][2] + a * turn[1][2]) / det;
  EXPECT_NEAR(slot(17), D0, 1e-6 * std::fabs(D0));
  EXPECT_NEAR(slot(18), Dp0, 1e-9);
  double integral = 0.0;
  std::array<double, 3> X = {D0, Dp0, 1.0};
  auto apply = [&](const M3& M) {
    std::array<double, 3> Y{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) Y[i] += M[i][k] * X[k];
    X = Y;
  };
  for (int n = 0; n < cells; ++n) {
    apply(half);
    for (int g = 0; g < 2; ++g) {
      integral += X[0] * std::sin(theta) + X[1] * rho * (1 - std::cos(theta)) + rho * (theta - std::sin(theta));
      apply(bend);
      if (g == 0) apply(quad);
    }
    apply(half);
  }
  const double C = 2.0 * cells * L;
  const double alpha_p = integral / C;
  EXPECT_NEAR(slot(6), alpha_p, 1e-6 * alpha_p);
  EXPECT_NEAR(slot(12), 1.0 / std::sqrt(alpha_p), 1e-6 / std::sqrt(alpha_p));
  EXPECT_NEAR(GETGAMMATRANSITION(p), 1.0 / std::sqrt(alpha_p), 1e-4 / std::sqrt(alpha_p));
}

TEST_F(PeriodicSolution, ModeSWithoutPendingRecalculationAnalysesTheMatricesAsTheyStand) {
  build();
  solve();
  const double Q = slot(5);
  p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(1, 1) = 5.0;  // make the horizontal plane unstable
  c.MATRICES_STALE = c.RESULTS_STALE = false;
  solve("S");
  EXPECT_EQ(fx, 0);
  EXPECT_EQ(fy, 1);
  EXPECT_NEAR(slot(11), Q, 1e-9);
}

// Every routine that needs the tunes gets the whole tune of the thin FODO ring (8 cells of 80°,
// Q = 8·80°/360° = 1.78), whatever an earlier call left behind: here a made-up tune of 7.3 and
// a pending recalculation before each.
TEST_F(PeriodicSolution, EveryRoutineGetsTheWholeTuneWhateverRanBefore) {
  f = L / (2.0 * std::sin(40.0 * PI / 180.0));
  build();
  const double Q = cells * mu() / (2.0 * PI);
  ASSERT_NEAR(Q, 1.7778, 1e-4);
  auto forget = [&] {
    b.TUNE_COUNTS = {7.3, 7.3};
    mark_for_recalculation(c);
  };
  forget();
  solve("S");  // the analysis of the matrices as they stand, as the momentum scan starts
  EXPECT_NEAR(slot(5), Q, 1e-9);
  EXPECT_NEAR(slot(11), Q, 1e-9);

  forget();
  std::array<double, 2> k{};
  double dele = 0.0;
  ASSERT_EQ(RESKOF(p, 3, 0, 5, k, dele, 0), 0);
  EXPECT_NEAR(b.TUNE_COUNTS[0], Q, 1e-9) << "the tunes the resonance coefficient lists";

  forget();
  std::vector<double> W(27 + 11 * 2);
  ASSERT_EQ(momentum_scan(p, 0.0, 0.001, 2, W), 0);
  EXPECT_NEAR(W[7], Q, 1e-9);
  EXPECT_NEAR(W[8], Q, 1e-9);

  // The line compressed for one, two and three turns: the tune nearest to the ring's before the
  // compression among those the multi-turn matrix allows.
  for (int turns : {1, 2, 3}) {
    SCOPED_TRACE(turns);
    int status = -1;
    KOMP(p, turns, status);
    ASSERT_EQ(status, KOMP_DONE);
    ASSERT_EQ(c.COMPRESSION_STATE, 1);
    forget();
    solve();
    EXPECT_NEAR(slot(5), Q, 1e-9);
    EXPECT_NEAR(slot(11), Q, 1e-9);
  }
}

// A ring of one stored turn that couples the planes (coupled_turn, modes of 4.5 and 1.3 rad): the
// periodic solution takes tunes and stability from the eigen-modes, not from the planes' own
// blocks, and the summary says so. A mode that stretches (e^0.3 per turn) makes the ring unstable
// although both blocks look stable: no tunes, compaction or matched beam, and a warning.
TEST_F(PeriodicSolution, CoupledRingTakesTunesAndStabilityFromTheEigenModes) {
  const auto store = [&](const Matrix6& M) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) p.EXTERNAL_MATRICES.at(1, i, j) = M(i, j);
  };
  store(coupled_turn(4.5, 1.3, 0.4));
  add(12, 0.0, 0.0, 1);
  VARUS(p);
  solve();
  EXPECT_EQ(fx, 1);
  EXPECT_EQ(fy, 1);
  EXPECT_NEAR(std::fmod(slot(5), 1.0), 4.5 / (2.0 * PI), 1e-9);
  EXPECT_NEAR(std::fmod(slot(11), 1.0), 1.3 / (2.0 * PI), 1e-9);
  b.horizontal_emittance = b.vertical_emittance = 10.0;
  SYNPAR(p);
  EXPECT_NE(output().find(" --- Hinweis: die Ebenen koppeln: Qh und Qv sind die Arbeitspunkte der Eigenschwingungen"),
            std::string::npos)
      << output();

  store(coupled_turn(0.3, 2.1, PI / 4.0, true));
  mark_for_recalculation(c);
  solve();
  EXPECT_FALSE(fx == 1 && fy == 1);
  EXPECT_TRUE(slot(5) == NO_VALUE || slot(11) == NO_VALUE);
  const double s11 = b.S(1, 1);
  SYNPAR(p);
  const std::string out = output();
  EXPECT_NE(out.find(" +++ Warnung: der Ring ist instabil"), std::string::npos) << out;
  EXPECT_NE(out.find("M.C.Fact.=     n.v."), std::string::npos) << out;
  EXPECT_EQ(b.S(1, 1), s11);
}

struct ClosedOrbit : RingLine {};

TEST_F(ClosedOrbit, SteeringKickGivesTheTextbookOrbitAtTheMonitors) {
  const double theta = 1e-4;  // rad
  add(21, 0.0, theta, 1);
  std::vector<int> monitors;
  for (int n = 0; n < cells; ++n) {
    thin_quad(-1.0 / (2.0 * f));
    drift(L);
    thin_quad(1.0 / f);
    drift(L);
    thin_quad(-1.0 / (2.0 * f));
    monitors.push_back(add(29));
  }
  VARUS(p);
  int status = 7;
  CLORB(p, status);
  EXPECT_EQ(status, 0);
  MATRIX(p);  // the monitors take the positions of a run on the closed orbit
  const double Q = cells * mu() / (2.0 * PI);
  for (int m = 1; m <= cells; ++m) {
    SCOPED_TRACE(m);
    const double x = theta * beta_F() * std::cos(m * mu() - PI * Q) / (2.0 * std::sin(PI * Q));
    EXPECT_NEAR(table.param(monitors[static_cast<std::size_t>(m - 1)], 4), x, 1e-9);
  }
  EXPECT_NEAR(b.start_trajectory[0], theta * beta_F() * std::cos(PI * Q) / (2.0 * std::sin(PI * Q)), 1e-9);
}

TEST_F(ClosedOrbit, MomentumOffsetFollowsThePeriodicDispersion) {
  build(360.0 / 16.0);
  Vector w{};
  int count = 0, fx = 0, fy = 0;
  COSM(p, " ", w, count, fx, fy, 100);
  // The engine scales the strengths with 1/(1 + δ): the orbit is δ·D to first order in δ.
  const double delta = 1e-5;
  b.start_trajectory[5] = delta;
  int status = 7;
  CLORB(p, status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(b.start_trajectory[0], delta * w[16], 1e-4 * std::fabs(delta * w[16]));
  EXPECT_NEAR(b.start_trajectory[1], delta * w[17], 1e-4 * std::fabs(delta * w[16]) / L);
  EXPECT_EQ(b.start_trajectory[5], delta);
}

// With exact dipoles the tracked turn is not linear in the start ray, so one Newton step leaves
// the orbit open: the search goes on until one tracked turn brings the start ray back to itself.
TEST_F(ClosedOrbit, ExactDipolesGiveAnOrbitThatATrackedTurnCloses) {
  add(21, 0.0, 3e-3, 1);
  build(360.0 / 16.0);
  p.RUN_FLAGS.EXACT_DIPOLE = true;
  VARUS(p);
  int status = 7;
  CLORB(p, status);
  EXPECT_LE(status, 0);
  const std::array<double, 6> X0 = b.start_trajectory;
  ASSERT_GT(std::fabs(X0[0]), 1.0);  // an orbit of millimetres
  int run = 0;
  ASSERT_EQ(MATRIX_TRACK(p, 0, run), 0);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(b.running_trajectory[i], X0[i], 1e-6) << i;
}

TEST_F(ClosedOrbit, IdentityBlockIsSingular) {
  add(29);
  VARUS(p);
  b.start_trajectory = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int status = 0;
  CLORB(p, status);
  EXPECT_EQ(status, 1);
}

struct RingParameters : RingLine {};

TEST_F(RingParameters, ChromaticityOfTheThinFodoRing) {
  build();
  std::array<double, 69> w{};
  int count = 0, fx = 0, fy = 0;
  c.CALC_DIMENSION = 4;
  SYNPAR_CHROM(p, w, count, fx, fy);
  const double xi = -2.0 * std::tan(mu() / 2.0) / mu();
  EXPECT_NEAR(w[35], xi, 1e-4);
  EXPECT_NEAR(w[36], xi, 1e-4);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  EXPECT_TRUE(c.RESULTS_STALE);
  EXPECT_NEAR(GETHORIZONTALCHROMATICITY(p), xi, 1e-4);
  EXPECT_NEAR(GETVERTICALCHROMATICITY(p), xi, 1e-4);
  EXPECT_NEAR(GETHORIZONTALQVALUE(p), cells * mu() / (2.0 * PI), 1e-9);
  EXPECT_NEAR(GETVERTICALQVALUE(p), cells * mu() / (2.0 * PI), 1e-9);
  EXPECT_EQ(GETEDGTQVALUE(p), 0.0);  // no dipoles: no compaction
}

// INQU with a ring quantity: the ring parameters and, for the chromaticities, the momentum scan
// are run, and the punch file gets "name, value, value" records; an unknown name writes nothing.
TEST_F(RingParameters, PunchRecordsOfTheRingQuantities) {
  build();
  c.CALC_DIMENSION = 4;
  int unit = 0;
  INIT_SETNAME(p, SLOT_OUTPUT_FILE, t.dir.file("punch"), unit);
  SEND_MAG(p, 0, "qv");
  SEND_MAG(p, 0, "tune");
  SEND_MAG(p, 0, "sync    extra");
  INIT_CLOSE(p, SLOT_OUTPUT_FILE);
  std::istringstream in(t.dir.read("punch"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 9u) << t.dir.read("punch");
  const char* names[] = {"qv", "qh", "qv", "xih", "xiv", "gammat", "edgtq", "alphapx", "alphapxs"};
  const double q = cells * mu() / (2.0 * PI), xi = -2.0 * std::tan(mu() / 2.0) / mu();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& r = lines[k];
    ASSERT_EQ(r.size(), 51u) << r;
    EXPECT_EQ(r.substr(0, 17), "         " + std::string(names[k]) + std::string(8 - std::string(names[k]).size(), ' '));
    EXPECT_EQ(r.substr(18, 16), r.substr(35, 16)) << r;
  }
  auto value = [&](std::size_t k) { return std::stod(lines[k].substr(18, 16)); };
  EXPECT_NEAR(value(0), q, 1e-7);
  EXPECT_NEAR(value(1), q, 1e-7);
  EXPECT_NEAR(value(3), xi, 1e-4);
  EXPECT_NEAR(value(4), xi, 1e-4);
  // No dipoles: no compaction; the record marks it as the ring summary does.
  EXPECT_EQ(lines[6].substr(17), "             n.v.             n.v.");
}

// An unstable ring has no tunes and nothing formed of them: their records hold the mark, never the
// no-value number 3.33E+33 (nor a scaled form of it) as if it were a tune. Every field holds a
// finite number of a ring's size or the mark.
TEST_F(RingParameters, PunchRecordsOfAnUnstableRingMarkWhatDoesNotExist) {
  f = 0.4 * L;  // L/(2f) > 1: no real phase advance, unstable in both planes
  build();
  c.CALC_DIMENSION = 4;
  int unit = 0;
  INIT_SETNAME(p, SLOT_OUTPUT_FILE, t.dir.file("punch"), unit);
  SEND_MAG(p, 0, "sync");
  INIT_CLOSE(p, SLOT_OUTPUT_FILE);
  std::istringstream in(t.dir.read("punch"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u) << t.dir.read("punch");
  for (const std::string& r : lines) {
    ASSERT_EQ(r.size(), 51u) << r;
    for (std::size_t at : {18u, 35u}) {
      const std::string field = r.substr(at, 16);
      if (field == "            n.v.") continue;
      const double v = std::stod(field);
      EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1e6) << r;
    }
  }
  // qh, qv, xih, xiv; gamma-t and the compaction, which exist only for a ring stable in both planes.
  for (std::size_t k : {0u, 1u, 2u, 3u, 4u, 5u}) EXPECT_EQ(lines[k].substr(17), "             n.v.             n.v.") << lines[k];
}

TEST_F(RingParameters, SummaryPrintsTunesChromaticityOrbitAndEigenvalues) {
  build();
  b.horizontal_emittance = b.vertical_emittance = 10.0;
  SYNPAR(p);
  const std::string out = output();
  EXPECT_NE(out.find(" Cosmx="), std::string::npos) << out;
  // The printed chromaticities (F8.4) of the thin FODO: ξh = ξv = −2·tan(μ/2)/μ.
  const std::size_t at = out.find("xih =", out.find(" Chromatizit"));
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(out.substr(at + 13, 8), "   xiv =");
  const double xi = -2.0 * std::tan(mu() / 2.0) / mu();
  EXPECT_NEAR(std::stod(out.substr(at + 5, 8)), xi, 1e-4);
  EXPECT_NEAR(std::stod(out.substr(at + 21, 8)), xi, 1e-4);
  EXPECT_NE(out.find(" Closed Orbit:   0.000  0.000000   0.000  0.000000   0.000  0.000000     0"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Betrag :   1.0000000   1.0000000   1.0000000   1.0000000"), std::string::npos) << out;
  // The matched beam is installed: σ11 = β·ε/1000.
  EXPECT_NEAR(b.S(1, 1), beta_F() * 10.0 / 1000.0, 1e-9);
}

// A ring without stable motion (L/2f > 1) has no tunes, chromaticities, momentum compaction or
// transition gamma: the summary shows them as not available, not as numbers made up from its
// marks.
TEST_F(RingParameters, SummaryOfAnUnstableRingShowsWhatDoesNotExistAsNotAvailable) {
  f = 400.0;
  build(5.0);
  SYNPAR(p);
  const std::string out = output();
  EXPECT_NE(out.find(",Qh=   n.v.,M.C.Fact.=     n.v."), std::string::npos) << out;
  EXPECT_NE(out.find(",Qv=   n.v.,Gamma-Tr.=     n.v."), std::string::npos) << out;
  EXPECT_NE(out.find("xih =    n.v.   xiv =    n.v."), std::string::npos) << out;
  const auto& w = p.RING_STATE.synpar.summary;
  EXPECT_EQ(w[35], NO_VALUE);
  EXPECT_EQ(w[36], NO_VALUE);
  select_language(p, 'E');
  SYNPAR(p);
  EXPECT_NE(output().find(",qh=    n/a,m.c.fact.=      n/a"), std::string::npos) << output();
}

// The FODO ring with sector dipoles, a steering kick and a thin sextupole at its start: the
// strengths decide whether closed orbits exist around the momenta of the chromaticity scan.
struct SextupoleRing : RingLine {
  void build_with(double kick, double sextupole) {
    add(21, 0.0, kick, 1);
    add(21, 0.0, sextupole, 3);
    build(360.0 / 16.0);
    b.horizontal_emittance = b.vertical_emittance = 10.0;
  }
  std::array<double, 69> chromatic_values() {
    std::array<double, 69> w{};
    int count = 0, fx = 0, fy = 0;
    SYNPAR_CHROM(p, w, count, fx, fy);
    return w;
  }
};

// A strong sextupole and kick: the orbit search fails at dp/p = −0.0005 but not at +0.0005, so the
// chromaticity, formed from both points, is not available although both tunes are; with a stronger
// kick there is no closed orbit at all, and the summary says so beside the chromaticities shown as
// not available.
TEST_F(SextupoleRing, ChromaticityFromAMomentumWithoutClosedOrbitIsNotAvailable) {
  build_with(1e-3, 3e-4);
  const std::array<double, 69> w = chromatic_values();
  EXPECT_LE(p.RING_STATE.scan.orbit_status, 0);  // the last point, dp/p = +0.0005
  EXPECT_LT(w[27], NO_VALUE);                    // both points' horizontal tunes
  EXPECT_LT(w[38], NO_VALUE);
  EXPECT_EQ(w[35], NO_VALUE);
  EXPECT_EQ(w[36], NO_VALUE);

  table.count = 1;
  build_with(3e-3, 1e-4);
  SYNPAR(p);
  const std::string out = output();
  EXPECT_EQ(p.RING_STATE.synpar.orbit_status, 2);
  EXPECT_NE(out.find(" +++ Keine Konvergenz"), std::string::npos) << out;
  EXPECT_NE(out.find("xih =    n.v.   xiv =    n.v."), std::string::npos) << out;
}

// A chromaticity of −100 or below shows as its number in a field as wide as it needs.
TEST_F(SextupoleRing, SummaryShowsAChromaticityBelowMinusHundredAsItsNumber) {
  build_with(1e-4, 3e-4);
  SYNPAR(p);
  const double xi = p.RING_STATE.synpar.summary[35];
  ASSERT_LT(xi, -100.0);
  const std::string out = output();
  const std::size_t at = out.find("xih =");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at, out.find('\n', at) - at);
  EXPECT_EQ(line.find('*'), std::string::npos) << line;
  EXPECT_NEAR(std::stod(line.substr(5)), xi, 1e-4) << line;
  const std::size_t v = line.find("   xiv =");
  ASSERT_NE(v, std::string::npos) << line;
  EXPECT_NEAR(std::stod(line.substr(v + 8)), p.RING_STATE.synpar.summary[36], 1e-4) << line;
}

TEST_F(RingParameters, MomentumScanRecordsTunesAndChromaticities) {
  build(360.0 / 16.0);
  c.CALC_DIMENSION = 4;
  std::vector<double> W(27 + 11 * 3);
  EXPECT_EQ(QDIA(p, -0.001, 0.001, 3, W), 0);
  auto field = [&](int r, int k) { return W[static_cast<std::size_t>(7 + 11 * (r - 1) + k - 1)]; };
  EXPECT_EQ(W[0], -0.001);
  EXPECT_NEAR(W[1], 0.001, 1e-15);
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(field(r, 7), -0.001 + 0.001 * (r - 1), 1e-15);
  // Record 2: central difference; records 1 and 3: one-sided.
  EXPECT_NEAR(field(2, 9), (field(3, 1) - field(1, 1)) / (2.0 * 0.001 * field(2, 1)), 1e-12);
  EXPECT_NEAR(field(1, 10), (field(2, 2) - field(1, 2)) / ((field(1, 2) + field(2, 2)) * 0.001 * 0.5), 1e-12);
  EXPECT_NEAR(field(3, 8), field(2, 8), 0.01 * field(2, 8));  // γt
  // The closed orbit of each point lies on the dispersion orbit.
  EXPECT_NEAR(field(3, 3), 0.001 * W[3], 0.01 * std::fabs(0.001 * W[3]));
  EXPECT_EQ(c.CALC_DIMENSION, 4);
  EXPECT_EQ(b.start_trajectory[5], 0.0);
  EXPECT_EQ(p.RING_STATE.scan.last_slot, 7 + 33);
  // A scan that does not fit is refused.
  std::vector<double> small(27 + 11 * 3 - 1);
  EXPECT_EQ(QDIA(p, -0.001, 0.001, 3, small), 1500);
}

TEST(ScanPoints, RowOfTheCommand) {
  EXPECT_EQ(scan_points(-0.01, 0.01, 0.0005), 41);
  EXPECT_EQ(scan_points(0.0, 1.0, 0.0), 1);
  EXPECT_EQ(scan_points(1.0, 0.0, 0.1), 1);
  EXPECT_EQ(scan_points(0.0, 1e300, 1e-300), 1);
}

}  // namespace
}  // namespace tarvo::testing

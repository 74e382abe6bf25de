// Ray transport beyond the engine's own runs: turn-by-turn tracking through matrix elements and
// thin kicks, the matrix cache against fresh runs, the particle-cloud transport through a slit,
// and the second- and third-order coefficients of sextupole and octupole lines against the
// analytic maps of a thin kick followed by a drift.
#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "model/engine_messages.h"
#include "ring/cloud_transport.h"
#include "optics/compressed_tracking.h"
#include "ring/higher_order_coefficients.h"
#include "optics/matrix_cache.h"
#include "optics/optics_line.h"
#include "model/start_beam.h"
#include "optics/transport_maps.h"

namespace tarvo::testing {
namespace {

using ::testing::HasSubstr;

struct Transport : OpticsLine {
  Transport() {
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
    c.PERIOD_COUNT = 1;
    table.type(1) = 1;  // the start element of a compressed line: a thin lens of strength 0
  }
  int multipole(int type, int order, double k, std::string_view label = "") { return add(type, 0.0, k, order, label); }
  int slit(int type, double L, double upper, double lower, std::string_view label) {
    const int i = add(type, L, 0.0, 1, label);
    table.param(i, 6) = upper;
    table.param(i, 7) = lower;
    return i;
  }
  // A stored external matrix k: a drift of length L in both planes with an offset column.
  void external_drift(int k, double L, double dx) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 7; ++j) p.EXTERNAL_MATRICES.at(k, i, j) = i == j ? 1.0 : 0.0;
    p.EXTERNAL_MATRICES.at(k, 1, 2) = L;
    p.EXTERNAL_MATRICES.at(k, 3, 4) = L;
    p.EXTERNAL_MATRICES.at(k, 5, 6) = 7.0;
    p.EXTERNAL_MATRICES.at(k, 1, 7) = dx;
  }
  std::array<double, 6> track(int& status, int* stop = nullptr) {
    MATRIK(p, status, stop);
    return b.running_trajectory;
  }
};

TEST_F(Transport, CompressedTrackingAppliesMatricesKicksAndSlitsTurnByTurn) {
  external_drift(1, 1000.0, 0.5);
  add(12, 1000.0, 0.0, 1);
  multipole(22, 2, 1e-4);  // skew quadrupole kick
  c.CALC_DIMENSION = 4;
  b.start_trajectory = {1.0, 0.001, 2.0, -0.002, 3.0, 0.01};
  int status = -1;
  auto X = track(status);
  ASSERT_EQ(status, TRACK_DONE);
  const double x = 1.0 + 1000.0 * 0.001 + 0.5, y = 2.0 - 1000.0 * 0.002;
  EXPECT_DOUBLE_EQ(X[0], x);
  EXPECT_DOUBLE_EQ(X[2], y);
  EXPECT_DOUBLE_EQ(X[1], 0.001 - 1e-4 * y);  // x' += −k·y
  EXPECT_DOUBLE_EQ(X[3], -0.002 - 1e-4 * x);  // y' −= k·x
  EXPECT_EQ(X[4], 3.0) << "dimension 4 leaves z and dp/p";
  EXPECT_EQ(X[5], 0.01);
  EXPECT_DOUBLE_EQ(b.path_position, 1000.0);

  // Three turns: the later turns start at element 2 and the path adds up.
  c.PERIOD_COUNT = 3;
  track(status);
  EXPECT_DOUBLE_EQ(b.path_position, 3000.0);
  c.PERIOD_COUNT = 0;
  X = track(status);
  EXPECT_EQ(status, TRACK_DONE);
  EXPECT_EQ(X, b.start_trajectory);
}

// The RF gap kicks a tracked particle as the engine does: Δx' = −R65·x/(2γ²) at its phase.
TEST_F(Transport, CompressedTrackingKicksAtTheBuncherWithTheParaxialFieldsOfTheGap) {
  const int g = add(15, 0.0, 0.002);
  table.param(g, 7) = 108.48;  // MHz
  b.start_trajectory = {2.0, 0.0, -1.0, 0.0, 5.0, 0.0};
  int status = -1;
  const auto X = track(status);
  ASSERT_EQ(status, TRACK_DONE);
  const double k = -108.48 * 0.0020958450219584913 / 30.0, beta = 0.3;
  const double R65 = 0.002 * std::cos(k * 5.0);
  EXPECT_NEAR(X[1], -R65 * (1.0 - beta * beta) / 2.0 * 2.0, 1e-15);
  EXPECT_NEAR(X[3], -R65 * (1.0 - beta * beta) / 2.0 * -1.0, 1e-15);
  EXPECT_NEAR(X[5], 0.002 * std::sin(k * 5.0) / k, 1e-15);
}

TEST_F(Transport, CompressedTrackingLosesParticlesAtSlitsAndAmplitudesAndRefusesOtherTypes) {
  drift(10.0);  // not a type the tracker applies before the slit test is reached
  table.type(2) = 1;
  const int s = slit(17, 100.0, 2.0, 3.0, "JAWS");
  b.start_trajectory = {1.0, 0.015, 0.0, 0.0, 0.0, 0.0};  // reaches 2.5 mm at the exit
  int status = -1, stop = 0;
  track(status, &stop);
  EXPECT_EQ(status, TRACK_DONE) << "slits are drifts while the test is not armed";
  c.LOSS_ELEMENT = -1;
  track(status, &stop);
  EXPECT_EQ(status, TRACK_LOST);
  EXPECT_EQ(c.LOSS_ELEMENT, s);
  EXPECT_EQ(stop, s);
  EXPECT_EQ(p.ELEMENT_AUX.LOSS_COUNT[static_cast<std::size_t>(s)], 1);

  // A kick that drives x' beyond five times its plot range of 0.02 loses the particle there.
  table.type(s) = 1;
  const int kick = multipole(21, 1, 0.2);
  const int octupole = multipole(21, 8, 0.0);  // order 8: no kick, but the amplitude test
  track(status, &stop);
  EXPECT_EQ(status, TRACK_DONE) << "an order-1 kick is never tested";
  table.param(kick, 5) = 0.09;
  track(status, &stop);
  EXPECT_EQ(status, TRACK_DONE) << "order 8 needs the multipole order 8";
  c.CALC_ORDER = 8;
  track(status, &stop);
  EXPECT_EQ(status, TRACK_LOST);
  EXPECT_EQ(stop, octupole);

  // An element type the tracker cannot apply stops it with its message.
  add(23, 100.0, 0.5, 1);  // solenoid
  c.CALC_ORDER = 4;
  track(status, &stop);
  EXPECT_EQ(status, TRACK_UNSUPPORTED);
  EXPECT_THAT(output(), HasSubstr(" +++ Fehler: die Verfolgung im komprimierten System kann  (    5) vom Typ 23 nicht anwenden"));
}

TEST_F(Transport, ExternalMatrixNumberAboveTheStoreIsRefusedNotWrapped) {
  external_drift(1, 500.0, 0.0);
  add(12, 500.0, 0.0, 11);
  int status = -1;
  track(status);
  EXPECT_EQ(status, TRACK_UNSUPPORTED);
  EXPECT_THAT(output(), HasSubstr("nicht im Speicher"));
  c.COMPRESSION_STATE = 1;  // while the line is compressed, the store holds 1000 matrices
  external_drift(11, 500.0, 0.0);
  b.start_trajectory = {0.0, 0.001, 0.0, 0.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(track(status)[0], 0.5);
  EXPECT_EQ(status, TRACK_DONE);
}

TEST_F(Transport, TransportMatrixCountsMixedSecondOrderTermsTwice) {
  HigherOrder& h = p.HIGHER_ORDER;
  h.FIRST_ORDER[3] = Matrix6::identity();
  h.SLOT_ORDER[3] = 2;
  h.T(3, 1, 2) = 0.5;  // pair (1, 2)
  h.T(3, 2, 1) = 0.25; // pair (1, 1)
  std::array<double, 6> X{1.0, 2.0, 0.0, 0.0, 0.0, 0.0};
  TRANSTRA(p, X, 3, 4);
  EXPECT_EQ(X[0], 1.0 + 2.0 * 0.5 * 1.0 * 2.0);
  EXPECT_EQ(X[1], 2.0 + 0.25);
  X = {1.0, 2.0, 0.0, 0.0, 0.0, 0.0};
  TRANSTRA(p, X, 3, 2);  // order 2 and below: the first order only
  EXPECT_EQ(X[0], 1.0);
  h.SLOT_ORDER[3] = 0;
  TRANSTRA(p, X, 3, 4);
  EXPECT_EQ(X[0], 1.0) << "an empty slot leaves the ray";
  // The offset column that completes an affine map.
  Matrix6 R = Matrix6::identity();
  R(1, 2) = 10.0;
  std::array<double, 6> D{};
  M_SPALTE7({1.0, 0.5, 0, 0, 0, 0}, R, {6.5, 0.5, 1.0, 0, 0, 0}, 6, D);
  EXPECT_EQ(D, (std::array<double, 6>{0.5, 0.0, 1.0, 0.0, 0.0, 0.0}));
}

// --- the matrix cache ---

struct Cached : Transport {
  Cached() {
    quad(-0.002, 200.0);
    drift(700.0);
    multipole(21, 1, 0.0005);  // a kick: the cache's offset column
    add(19, 0.8, 0.0, 3);      // a misaligned stretch of three elements
    quad(0.002, 200.0);
    drift(300.0);
    quad(-0.0015, 150.0);
    drift(500.0);
    b.start_trajectory = {0.3, -0.0002, -0.5, 0.0004, 0.0, 0.0};
    VARUS(p);
  }
  // The trajectory at the exit of `element` from a fresh run of the line up to it.
  std::array<double, 6> fresh_run(int element) {
    const int end = c.END_ELEMENT;
    c.END_ELEMENT = element;
    MATRIX(p);
    c.END_ELEMENT = end;
    return b.running_trajectory;
  }
};

TEST_F(Cached, CacheGivesTheSameRayAsAFreshRunAfterEveryElement) {
  ASSERT_EQ(MATROSE(p), 0);
  const int end = c.END_ELEMENT;
  EXPECT_EQ(p.MATRIX_CACHE.cached_end, end);
  // The ray that filled the cache comes out exactly, all six coordinates; any other ray in its
  // transverse coordinates, which this line maps affinely (the path length z is of second order).
  const std::array<double, 6> other{-1.0, 0.001, 2.0, -0.0005, 0.0, 0.0};
  for (const auto& start : {b.start_trajectory, other}) {
    const int coordinates = start == other ? 4 : 6;
    b.start_trajectory = start;
    for (int el = 2; el <= end; ++el) {
      std::array<double, 6> out{};
      ASSERT_EQ(MATROSE_TRANS(p, el, start, out), 0);
      const std::array<double, 6> expected = fresh_run(el);
      for (int i = 0; i < coordinates; ++i)
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-12) << el << "," << i;
    }
  }
  std::array<double, 6> out{};
  for (int el : {-3, 0, 1, end + 1}) {
    EXPECT_EQ(MATROSE_TRANS(p, el, b.start_trajectory, out), 1) << el;
    EXPECT_EQ(out, b.start_trajectory);
  }
}

TEST_F(Cached, DimensionFourCopiesTheLongitudinalCoordinates) {
  c.CALC_DIMENSION = 4;
  ASSERT_EQ(MATROSE(p), 0);
  const std::array<double, 6> in{0.1, 0.0, 0.0, 0.0, 5.0, 0.002};
  std::array<double, 6> out{};
  MATROSE_TRANS(p, c.END_ELEMENT, in, out);
  EXPECT_EQ(out[4], 5.0);
  EXPECT_EQ(out[5], 0.002);
}

// --- the particle-cloud transport ---

struct Cloud : Transport {
  int jaws = 0;
  Cloud() {
    drift(500.0);
    jaws = slit(17, 100.0, 2.0, 2.0, "SLIT");
    drift(500.0);
    c.CALCULATION_MODE = 2;
    VARUS(p);
    // Particles 1..7 at x = −3 .. 3 mm, parallel to the axis, all of the reference's species.
    CloudStore& s = p.CLOUD_STORE;
    s.count = 7;
    for (auto& cloud : s.clouds) cloud.assign(10, CloudParticle{});
    for (int r = 0; r <= 7; ++r) {
      CloudParticle& q = s.at(1, r);
      q.x = {r == 0 ? 0.0 : r - 4.0, 0.0, 0.1 * r, 0.0, 0.0, 0.0};
      q.charge_state = b.charge_state;
      q.mass_number = b.mass_number;
      q.link = r;
    }
  }
};

TEST_F(Cloud, SlitStopsExactlyTheParticlesOutsideItsJaws) {
  p.CLOUD_STORE.at(1, 5).status = 7;  // lost in an earlier transport
  c.CLOUD_STALE = true;
  MATRIX_W(p, -1);
  const CloudStore& s = p.CLOUD_STORE;
  for (int r = 1; r <= 7; ++r) {
    const double x = r - 4.0;
    const CloudParticle& q = s.at(2, r);
    if (r == 5) {
      EXPECT_EQ(q.status, -7);
      EXPECT_EQ(q.x, s.at(1, 5).x);
      continue;
    }
    EXPECT_EQ(q.status, std::fabs(x) > 2.0 ? jaws : 0) << "x = " << x;
    EXPECT_EQ(q.x[0], x);
    EXPECT_EQ(q.link, r);
  }
  EXPECT_EQ(s.at(2, 0).status, 0);
  // The extremes hold the particles that entered the transport, the lost ones included.
  EXPECT_EQ(p.CLOUD_COUNTS.MIN[0], -3.0);
  EXPECT_EQ(p.CLOUD_COUNTS.MAX[0], 3.0);
  EXPECT_DOUBLE_EQ(p.CLOUD_COUNTS.MAX[2], 0.7);
  EXPECT_THAT(output(), HasSubstr("     2 Teilchen in SLIT             (    2) verloren"));
  EXPECT_EQ(c.LOSS_ELEMENT, 0);
  EXPECT_FALSE(c.CLOUD_STALE);
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{}));

  MATRIX_W(p, 0);  // reset: the transported cloud is the start cloud again
  for (int r = 0; r <= 7; ++r) EXPECT_EQ(s.at(2, r).status, s.at(1, r).status);
}

TEST_F(Cloud, ParticlesDrivenOutOfTheTrackingLimitsAreLostWhereItHappened) {
  table.type(jaws) = 2;  // no slit; a strong quadrupole kick x' += 0.9·x (rad per mm) instead
  const int kick = add(21, 0.0, 0.9, 2, "KICK");
  VARUS(p);
  MATRIX_W(p, -1);
  // The tracking limit of x' is 100 times its plot range 0.02: |x| ≥ 3 mm is lost at the kick.
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(p.CLOUD_STORE.at(2, r).status, std::fabs(r - 4.0) >= 3.0 ? kick : 0) << r;
  EXPECT_THAT(output(), HasSubstr("     2 Teilchen in KICK             (    4) verloren"));
}

TEST_F(Cloud, CompressedLineWithAnElementTheTrackerCannotApplyStopsAfterOneMessage) {
  c.COMPRESSION_STATE = 1;  // as if compressed: the drifts are not matrix elements
  table.type(1) = 1;
  MATRIX_W(p, 1);
  std::string out = output();
  std::size_t count = 0;
  const std::string named = "die Verfolgung im komprimierten System kann";
  for (std::size_t at = out.find(named); at != std::string::npos; at = out.find(named, at + 1)) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(p.CLOUD_STORE.at(2, 7).x, p.CLOUD_STORE.at(1, 7).x) << "no cloud was transported";
  EXPECT_TRUE(p.CLOUD_COUNTS.not_transported);
  EXPECT_EQ(output().find("verloren"), std::string::npos);
}

// A line that stops many particles says so once for the first and counts the others in one line,
// instead of one line per particle; the loss report still counts every one.
TEST_F(Cloud, ValueNotFiniteIsPrintedOnceWithTheCountOfTheOtherParticles) {
  for (int r : {2, 3, 5, 6, 7}) p.CLOUD_STORE.at(1, r).x[1] = std::numeric_limits<double>::quiet_NaN();
  MATRIX_W(p, -1);
  const std::string out = output();
  std::size_t lines = 0;
  for (std::size_t at = out.find("keine endliche Zahl"); at != std::string::npos; at = out.find("keine endliche Zahl", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << out;
  EXPECT_THAT(out, HasSubstr("\n     ... ebenso bei 4 weiteren Teilchen\n")) << out;
  EXPECT_EQ(p.CLOUD_STORE.at(2, 4).status, 0);
  EXPECT_EQ(p.CLOUD_STORE.at(2, 1).status, jaws);  // x = −3 mm
  // The next run prints its first line again; a single run outside a particle loop prints each line.
  const std::size_t before = output().size();
  MATRIX_W(p, -1);
  EXPECT_THAT(output().substr(before), HasSubstr("keine endliche Zahl"));
  EXPECT_THAT(output().substr(before), HasSubstr("ebenso bei 4 weiteren Teilchen"));
  const std::size_t after = output().size();
  for (int run = 0; run < 2; ++run) engine_message(p, EngineText::NotFinite, "QF1", 1);
  const std::string single = output().substr(after);
  EXPECT_NE(single.find("keine endliche Zahl"), single.rfind("keine endliche Zahl")) << single;
}

TEST_F(Cloud, AlignmentPolygonIsNoBeam) {
  p.CLOUD_STORE.at(1, 0).mark = 1;
  MATRIX_W(p, -1);
  EXPECT_EQ(p.CLOUD_STORE.at(2, 1).x[0], 0.0);
  EXPECT_EQ(output().find("verloren"), std::string::npos);
}

// --- higher-order coefficients ---

// Drift L1, a thin multipole of strength k and order n, drift L2, and a start beam whose
// half-widths are the offsets of the numerical differences.
struct ThinKickLine : OpticsLine {
  static constexpr double L1 = 400.0, L2 = 900.0;
  ThinKickLine(int order, double k) {
    drift(L1);
    add(21, 0.0, k, order);
    drift(L2);
    b.horizontal_emittance = 1.0;
    b.vertical_emittance = 1.0;
    b.S(1, 7) = 4.0;  // x half-width 2 mm
    b.S(3, 7) = 1.0;  // y half-width 1 mm
    EKEL(p);
    EKEL_START(p);
    VARUS(p);
  }
};

struct Sextupole : ThinKickLine {
  static constexpr double k = 2e-6;  // x' += k·(x² − y²), y' −= 2k·x·y; k in 1/mm² (rad per mm²)
  Sextupole() : ThinKickLine(3, k) {}
};

TEST_F(Sextupole, SecondOrderCoefficientsAreThoseOfTheThinKickAndDrift) {
  // x_end = x + (L1 + L2)·x' + L2·k·((x + L1·x')² − (y + L1·y')²); x'_end likewise with k alone;
  // y_end = y + (L1 + L2)·y' − 2·L2·k·(x + L1·x')·(y + L1·y'). Mixed terms count half: 2·T_ijk.
  struct Case {
    int i, j, k;
    double T;
  };
  const Case cases[] = {
      {1, 1, 1, L2 * k},       {1, 1, 2, L2 * k * L1},  {1, 2, 2, L2 * k * L1 * L1}, {1, 3, 3, -L2 * k},
      {1, 4, 4, -L2 * k * L1 * L1}, {2, 1, 1, k},         {2, 3, 4, -k * L1},          {3, 1, 3, -L2 * k},
      {3, 2, 4, -L2 * k * L1 * L1}, {4, 1, 3, -k},        {4, 2, 3, -k * L1},          {1, 1, 3, 0.0},
      {3, 3, 3, 0.0},
  };
  for (const Case& c : cases) {
    const double T = TIJK(p, c.i, c.j, c.k);
    EXPECT_NEAR(T, c.T, 1e-9 * std::fabs(L2 * k * L1 * L1) + 1e-8 * std::fabs(c.T)) << c.i << c.j << c.k;
  }
  EXPECT_EQ(TIJK(p, 0, 1, 1), 0.0);
  EXPECT_EQ(TIJK(p, 1, 8, 1), 0.0);
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{})) << "the start ray is put back";
  EXPECT_EQ(c.CALC_ORDER, 4);
}

TEST_F(Sextupole, EndOrbitOfAMisalignedLineDoesNotEnterTheCoefficient) {
  // A horizontal misalignment of 0.3 mm in front of the sextupole: the end orbit is no longer
  // zero for a zero start ray, the quadratic term of the map is unchanged.
  const int m = 2;
  table.ELEMENT_CODES[m] = {19, 1, 0, 0};  // misalignment of the one element behind it
  table.param(m, 4) = 0.3;
  table.param(m, 5) = 0.0;
  table.type(3) = 21;
  table.subtype(3) = 3;
  table.param(3, 5) = k;
  table.param(3, 4) = 0.0;
  table.clear_element(4);
  table.type(4) = 2;
  table.param(4, 4) = L2;
  table.count = 4;
  c.END_ELEMENT = 4;
  VARUS(p);
  MATRIX(p);
  ASSERT_NE(b.running_trajectory[0], 0.0);
  EXPECT_NEAR(TIJK(p, 1, 1, 1), L2 * k, 1e-12);
}

struct Octupole : ThinKickLine {
  static constexpr double k = 1e-8;  // x' += k·x·(x² − 3y²)
  Octupole() : ThinKickLine(4, k) {}
};

TEST_F(Octupole, ThirdOrderCoefficientOfTheKickAndDrift) {
  // x_end = x + (L1 + L2)·x' + L2·k·(x + L1·x')³: U_1111 = L2·k, U_1222 = L2·k·L1³.
  EXPECT_NEAR(UIJKL(p, 1, 1, 1, 1, 0), L2 * k, 1e-6 * L2 * k);
  EXPECT_NEAR(UIJKL(p, 1, 2, 2, 2, 0), L2 * k * L1 * L1 * L1, 1e-6 * L2 * k * L1 * L1 * L1);
  EXPECT_EQ(UIJKL(p, 1, 2, 2, 3, 0), 0.0);
  EXPECT_THAT(output(), HasSubstr(" jkl=111 - rij,..k,..l="));
}

}  // namespace
}  // namespace tarvo::testing

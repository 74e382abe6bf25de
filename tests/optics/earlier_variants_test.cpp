// The engine's routines that the earlier build has in an older form, each run in both builds: the
// fit codes 108 to 110 it does not know, the time-function trace line it writes, the undo
// journal's trace lines it does not write, and the element handlers of its older form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "interp/language.h"
#include "model/constants.h"
#include "model/element_table.h"
#include "optics/matrix_algebra.h"
#include "ring/fit_quantities.h"
#include "ring/fit_table.h"
#include "optics/generator_values.h"
#include "model/undo_journal.h"
#include "optics/optics_line.h"
#include "ring/quadrupole_fit.h"
#include "optics/compressed_tracking.h"
#include "optics/transport_maps.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

using testing::TestProgram;
using testing::product;
using testing::textbook_block;

struct Both {
  TestProgram later{"", BuildVariant::Later};
  TestProgram earlier{"", BuildVariant::Earlier};
  Both() {
    select_language(later.p(), 'D');
    select_language(earlier.p(), 'D');
  }
};

TEST(EarlierEngine, FitCodesAbove107AreUnknown) {
  Both b;
  EXPECT_EQ(FSTD(b.later.p(), 108, 3, 0), 0);
  EXPECT_EQ(b.later.p().FIT_CONSTRAINTS.row[1].CODE_I, 108);
  EXPECT_EQ(FSTD(b.earlier.p(), 108, 3, 0), 1);
  EXPECT_NE(b.earlier.p().FIT_CONSTRAINTS.row[1].CODE_I, 108);
  EXPECT_EQ(FSTD(b.earlier.p(), 107, 3, 0), 0);
  // The quantity of such a code is 0 there.
  EXPECT_EQ(AUSG(b.earlier.p(), 108, 1), 0.0);
  EXPECT_EQ(AUSG(b.earlier.p(), 110, 1), 0.0);
}

TEST(EarlierEngine, TimeFunctionTracesEachCallInTheEarlierBuildOnly) {
  Both b;
  TFUN(b.later.p(), 1, 0.25);
  EXPECT_EQ(b.later.output(), "");
  TFUN(b.earlier.p(), 1, 0.25);
  // One line in free format: " --- tfun(", n, ",", t, ")".
  EXPECT_EQ(b.earlier.output(), "  --- tfun(           1 ,  0.25000000000000000      )\n");
  // A generator number outside the table gives 1 without a line.
  TestProgram quiet("", BuildVariant::Earlier);
  EXPECT_EQ(TFUN(quiet.p(), 0, 0.25), 1.0);
  EXPECT_EQ(quiet.output(), "");
}

TEST(EarlierEngine, UndoJournalWritesNoTraceLinesInTheEarlierBuild) {
  Both b;
  for (TestProgram* t : {&b.later, &b.earlier}) {
    Program& p = t->p();
    p.ELEMENT_TABLE.count = 3;
    p.RUN_FLAGS.trace_level = 2;
    UNDO_MERK(p, UNDO_PARAMETER, ElementTable::slot_of_parameter(5), 2);
    UNDO_CLOSE(p);
  }
  EXPECT_NE(b.later.output(), "");
  EXPECT_EQ(b.earlier.output(), "");
}

// A beam line of the engine tests in one build or the other.
struct Line : testing::OpticsLine {
  using OpticsLine::OpticsLine;
  void TestBody() override {}
};

// A multipole with a negative subtype stands for a magnet's attached multipole in the later build
// and does nothing on its own there; the earlier build has no attached multipoles and kicks with
// the order of the subtype's last digit.
TEST(EarlierEngine, MultipoleWithANegativeSubtypeActsWhereItStands) {
  double kick[2] = {};
  int k = 0;
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line line(v);
    line.drift(1000.0);
    line.add(21, 0.0, 0.002, -12);
    line.drift(1000.0);
    line.run();
    kick[k++] = line.R()(2, 1);
  }
  EXPECT_EQ(kick[0], 0.0);
  EXPECT_NEAR(kick[1], 0.002, 1e-12);  // the quadrupole kick of subtype 2
}

// A magnet with an attached multipole: the later build cuts a quadrupole into pieces with the kick
// spread over them and applies a dipole with the kick inside; the earlier build applies the magnet
// whole and the multipole where it stands, as a line of the two elements in a row does.
TEST(EarlierEngine, MagnetsWithAnAttachedMultipoleAreAppliedWhole) {
  const std::pair<const char*, void (*)(Line&)> magnets[] = {
      {"quadrupole", [](Line& l) { l.quad(0.001, 400.0); }},
      {"dipole", [](Line& l) { l.dipole(10.0, 2000.0); }},
  };
  for (const auto& [name, magnet] : magnets) {
    SCOPED_TRACE(name);
    auto run = [&](BuildVariant v, int subtype) {
      Line line(v);
      line.drift(500.0);
      line.add(21, 0.0, 0.002, subtype);
      magnet(line);
      line.drift(500.0);
      line.run();
      return line.R();
    };
    const Matrix6 later = run(BuildVariant::Later, -2), earlier = run(BuildVariant::Earlier, -2);
    const Matrix6 row = run(BuildVariant::Later, 2);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) EXPECT_NEAR(earlier(i, j), row(i, j), 1e-12) << i << j;
    EXPECT_GT(std::abs(later(1, 2) - earlier(1, 2)), 1e-6);
  }
}

// In a tracking run the earlier build tests the particle right after the kick: the cumulative
// matrix does not take the kick of a multipole at which the particle is lost. Outside tracking it
// makes no emergency stop and the run goes on.
TEST(EarlierEngine, MultipoleTestsATrackedParticleAtTheKickAndNeverStopsARun) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    SCOPED_TRACE(v == BuildVariant::Earlier ? "earlier" : "later");
    Line line(v);
    const float axes[] = {100.0f, 0.01f, 100.0f, 0.01f};  // the limits are 100 times these
    for (std::size_t k = 0; k < 4; ++k) line.p.PLOT_SETTINGS.PLOT_SCALE_VALUES[k + 1] = axes[k];
    line.drift(1000.0);
    line.add(21, 0.0, 0.5, 2, "M");  // a quadrupole kick: x' of 30 mm · 0.5/mm is far beyond 1 rad
    line.drift(100.0);
    line.b.start_trajectory = {30.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    VARUS(line.p);
    int status = 0;
    EXPECT_EQ(MATRIX_TRACK(line.p, 0, status), ENGINE_PARTICLE_LOST);
    EXPECT_EQ(status, 1);
    const auto& X = line.b.running_trajectory;
    const double kick = X[1] / X[0];  // the kick per mm of x
    EXPECT_GT(std::fabs(X[1]), 1.0);
    EXPECT_EQ(line.R()(2, 1), v == BuildVariant::Earlier ? 0.0 : kick);

    // The same ray in a run that is not tracking.
    const int result = line.run();
    if (v == BuildVariant::Later) {
      EXPECT_EQ(result, ENGINE_STOPPED);
      EXPECT_NE(line.output().find(" --- Notbremse in matrix bei:M"), std::string::npos);
      continue;
    }
    EXPECT_EQ(result, ENGINE_DONE);
    EXPECT_EQ(line.output().find("Notbremse"), std::string::npos) << line.output();
    EXPECT_NEAR(line.R()(2, 1), kick, 1e-15);
    EXPECT_NEAR(X[0], 30.0 + 100.0 * kick * 30.0, 1e-9);
  }
}

// The electric deflector focuses over its arc L in both builds: the bending plane p with
// Kp = (3 − n − β²)/ρ², the other plane with (n − 1)/ρ², n = 1 or parameter 6 in field-index mode;
// in six dimensions plane p has Kc = 2 − β² times the dispersion D = (1 − cos(√Kp·L))/(ρ·Kp),
// D' = sin(√Kp·L)/(ρ·√Kp) of a magnetic bend of that focusing, the path-length row −Kc·D', −Kc·D
// and R56 = L/γ² − Kc²·(L − sin(√Kp·L)/√Kp)/(ρ²·Kp). Three slices make up the same arc.
TEST(EarlierEngine, ElectricDeflectorFocusesOverItsArcInBothBuilds) {
  struct Case {
    int type;
    double index;  // 0: no field-index mode (n = 1)
    int dimension, slices;
  };
  const Case cases[] = {{25, 0.0, 6, 1}, {26, 0.5, 6, 3}, {25, 1.7, 4, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << ", index " << k.index << ", dimension " << k.dimension);
    const double degrees = 30.0, rho = 1000.0, beta = 0.3;
    const double L = degrees * std::acos(-1.0) / 180.0 * rho;
    for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
      Line line(v);
      line.c.CALC_DIMENSION = static_cast<std::int16_t>(k.dimension);
      if (k.index != 0.0) line.add(16, 0.0, 0.0, 1);  // field-index mode on
      const int e = line.add(k.type, degrees, rho, k.slices);
      line.table.param(e, 6) = k.index;
      ASSERT_EQ(line.run(), ENGINE_DONE);
      EXPECT_NEAR(line.b.path_position, L, 1e-9);
      Matrix6 M = Matrix6::identity();
      const int P = k.type == 25 ? 1 : 3, Q = 4 - P;
      const double n = k.index != 0.0 ? k.index : 1.0;
      const double Kp = (3.0 - n - beta * beta) / (rho * rho), Kq = (n - 1.0) / (rho * rho);
      const double Kc = 2.0 - beta * beta;
      textbook_block(M, P, Kp, L);
      textbook_block(M, Q, Kq, L);
      if (k.dimension == 6) {
        const double w = std::sqrt(Kp);
        const double D = (1.0 - std::cos(w * L)) / (rho * Kp), Dp = std::sin(w * L) / (rho * w);
        M(P, 6) = Kc * D;
        M(P + 1, 6) = Kc * Dp;
        M(5, P) = -Kc * Dp;
        M(5, P + 1) = -Kc * D;
        M(5, 6) = line.inv_gamma_sq() * L - Kc * Kc * (L - std::sin(w * L) / w) / (rho * rho * Kp);
      }
      for (int i = 1; i <= k.dimension; ++i)
        for (int j = 1; j <= k.dimension; ++j)
          EXPECT_NEAR(line.R()(i, j), M(i, j), 1e-9 * (1.0 + std::fabs(M(i, j)))) << i << "," << j;
    }
  }
}

// The earlier build's degrader changes no particle: the ratio r that the preparation pass found
// (momentum before over after) scales x' and y' of the trajectory and the slopes of the beam, not
// the cumulative matrix; in six dimensions the wedge adds parameter 5 times x to dp/p and row 1 to
// row 6 of the matrix. A bare run forms its beam here, whatever parameters 6 and 7 are. The later
// build keeps the slopes.
TEST(EarlierEngine, DegraderScalesTheSlopesButNotTheMatrix) {
  const double u = 931.494043, m = 12.0 - 6.0 * ELECTRON_MASS_U;
  const double E0 = (1.0 / std::sqrt(1.0 - 0.09) - 1.0) * u;
  auto pq = [&](double E) { return std::sqrt((E + 2.0 * u) * E) * m * 0.001 / 6.0; };
  const double r = pq(E0) / pq(E0 - 10.0), w = 0.001;
  struct Case {
    int request, dimension;
  };
  for (const Case k : {Case{3, 6}, Case{0, 6}, Case{0, 4}}) {
    SCOPED_TRACE(::testing::Message() << "request mode " << k.request << ", dimension " << k.dimension);
    for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
      Line line(v);
      line.c.CALC_DIMENSION = static_cast<std::int16_t>(k.dimension);
      line.start_beam(10.0, 20.0, 4.0, 9.0);
      line.drift(1000.0);
      const int d = line.add(35, -10.0, w, 1);
      line.b.start_trajectory = {2.0, 0.001, 1.0, -0.002, 0.0, 0.001};
      line.c.REQUEST_MODE = static_cast<std::int16_t>(k.request);
      ASSERT_EQ(line.run(), ENGINE_DONE);
      line.c.REQUEST_MODE = 0;
      EXPECT_NEAR(line.table.param(d, 8), r, 1e-9);
      const auto& X = line.b.running_trajectory;
      const Matrix6& C = line.R();
      const double slope_factor = v == BuildVariant::Earlier ? r : 1.0;
      EXPECT_NEAR(X[1], slope_factor * 0.001, 1e-12);
      EXPECT_NEAR(X[3], slope_factor * -0.002, 1e-12);
      if (v == BuildVariant::Later) {
        EXPECT_EQ(C(2, 2), 1.0);
        EXPECT_EQ(C(4, 4), 1.0);
        EXPECT_EQ(line.c.BARE_RUN, k.request == 0);  // parameters 6 and 7 are 0
        continue;
      }
      EXPECT_EQ(C(2, 2), 1.0);
      EXPECT_EQ(C(4, 4), 1.0);
      EXPECT_FALSE(line.c.BARE_RUN);
      const double x = 2.0 + 1000.0 * 0.001;  // x at the degrader
      EXPECT_NEAR(X[5], k.dimension == 6 ? 0.001 + w * x : 0.001, 1e-12);
      EXPECT_NEAR(C(6, 1), k.dimension == 6 ? w : 0.0, 1e-15);
      EXPECT_NEAR(C(6, 2), k.dimension == 6 ? w * 1000.0 : 0.0, 1e-12);
      EXPECT_EQ(C(6, 6), 1.0);
      if (k.dimension == 4) continue;
      // The beam: the drift's, its slopes scaled by r where the run carries it (a bare run forms
      // it after the scaling, from the matrix), then the wedge.
      Matrix6 D = Matrix6::identity();
      D(1, 2) = D(3, 4) = 1000.0;
      Matrix6 Dt;
      MATTRN(Dt, D, 6, 6);
      Matrix6 S = product(D, product(line.p.TRANSFER_MATRICES.START_BEAM, Dt));
      const double f = k.request == 0 ? 1.0 : r;
      S(1, 2) = S(2, 1) = f * S(1, 2);
      S(3, 4) = S(4, 3) = f * S(3, 4);
      S(2, 2) *= f * f;
      S(4, 4) *= f * f;
      Matrix6 W = Matrix6::identity();
      W(6, 1) = w;
      Matrix6 Wt;
      MATTRN(Wt, W, 6, 6);
      const Matrix6 expected = product(W, product(S, Wt));
      const Matrix6& B = line.p.TRANSFER_MATRICES.CURRENT_BEAM;
      for (const auto [i, j] : {std::pair{1, 2}, {2, 2}, {3, 4}, {4, 4}, {2, 6}, {1, 6}, {6, 6}})
        EXPECT_NEAR(B(i, j), expected(i, j), 1e-9 * std::fabs(expected(i, j)) + 1e-18) << i << "," << j;
    }
  }
}

// The earlier build bounds no quadrupole's path lengthening by its aperture value, and takes a
// quadrupole without strength as a drift (which keeps one slice in the emittance-scaling run).
TEST(EarlierEngine, QuadrupoleLengtheningIsUnboundedAndAZeroQuadrupoleIsADrift) {
  const double k = 0.01, L0 = 100.0, xp = 0.001;
  const double s = std::sin(k * L0), c = std::cos(k * L0);
  const double dL = 0.25 * xp * xp * (s * c / k + L0);  // only x' of the focusing plane
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    SCOPED_TRACE(v == BuildVariant::Earlier ? "earlier" : "later");
    Line line(v);
    line.c.CALC_DIMENSION = 6;
    line.quad(-k, L0);  // aperture value 0
    line.b.start_trajectory = {0.0, xp, 0.0, 0.0, 0.0, 0.0};
    ASSERT_EQ(line.run(), ENGINE_DONE);
    const double expected = v == BuildVariant::Earlier ? dL : 0.0;
    EXPECT_NEAR(line.b.path_position, L0 + expected, 1e-15);
    EXPECT_NEAR(line.b.running_trajectory[4], -expected, 1e-15);

    Line zero(v);
    zero.c.CALC_DIMENSION = 6;
    zero.quad(0.0, 200.0);
    zero.b.start_trajectory = {1.0, xp, 0.0, -xp, 0.0, 0.0};
    zero.c.REQUEST_MODE = 4;
    ASSERT_EQ(zero.run(), ENGINE_DONE);
    zero.c.REQUEST_MODE = 0;
    EXPECT_EQ(zero.p.ENGINE_RUN_STATE.slice_count, v == BuildVariant::Earlier ? 1 : 2);
    EXPECT_NEAR(zero.R()(1, 2), 200.0, 1e-12);
    EXPECT_NEAR(zero.R()(3, 4), 200.0, 1e-12);
    EXPECT_NEAR(zero.b.path_position, 200.0 + 0.5 * 200.0 * 2.0 * xp * xp, 1e-12);
    EXPECT_NEAR(zero.b.running_trajectory[0], 1.0 + 200.0 * xp, 1e-12);
  }
}

// The quick fit of one steerer finds no dipole of the plane: the later build says so in its error
// line and takes the steerer; the earlier build takes it without the line.
TEST(EarlierEngine, QuickFitWithoutADipoleHasNoErrorLineInTheEarlierBuild) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line line(v);
    line.drift(500.0);
    const int steerer = line.add(21, 0.0, 0.0, 1, "ST1");
    line.drift(2000.0);
    line.run();
    int status = 99;
    QFIT(line.p, 2, 0, line.table.count, 101, 1.0, 1, NO_VALUE, status);
    const bool shown = line.output().find(" ERROR: rech::QFIT(): das ist Mist hier j=") != std::string::npos;
    EXPECT_EQ(shown, v == BuildVariant::Later) << line.output();
    EXPECT_EQ(status, -steerer) << line.output();  // converged on the steerer
    EXPECT_NE(line.table.param(steerer, 5), 0.0);
  }
}

// Compressed tracking: the later build passes over a type 16/9 element and names an element it
// cannot apply; the earlier build stops at both without a word.
TEST(EarlierEngine, CompressedTrackingStopsSilentlyInTheEarlierBuild) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line line(v);
    line.table.type(1) = 1;
    line.c.PERIOD_COUNT = 1;
    line.add(16, 0.0, 0.0, 9);
    int status = -1;
    MATRIK(line.p, status);
    EXPECT_EQ(status, v == BuildVariant::Later ? TRACK_DONE : TRACK_UNSUPPORTED);
    line.add(23, 100.0, 0.5, 1);  // a solenoid
    MATRIK(line.p, status);
    EXPECT_EQ(status, TRACK_UNSUPPORTED);
    const bool named = line.output().find("die Verfolgung im komprimierten System kann") != std::string::npos;
    EXPECT_EQ(named, v == BuildVariant::Later) << line.output();
  }
}

// A stored higher-order map: the later build counts a mixed pair twice, the earlier build adds each
// coefficient once; both add each triple of the third order once.
TEST(EarlierEngine, HigherOrderRayAddsEachCoefficientOnceAndTheThirdOrder) {
  double x[2] = {};
  int k = 0;
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    TestProgram t("", v);
    HigherOrder& h = t.p().HIGHER_ORDER;
    h.FIRST_ORDER[3] = Matrix6::identity();
    h.SLOT_ORDER[3] = 3;
    h.T(3, 1, 2) = 0.5;   // pair (1, 2)
    h.U(3, 1, 1) = 0.125; // triple (1, 1, 1)
    std::array<double, 6> X{2.0, 3.0, 0.0, 0.0, 0.0, 0.0};
    TRANSTRA(t.p(), X, 3, 4);
    x[k++] = X[0];
  }
  EXPECT_EQ(x[0], 2.0 + 2.0 * 0.5 * 2.0 * 3.0 + 0.125 * 8.0);
  EXPECT_EQ(x[1], 2.0 + 0.5 * 2.0 * 3.0 + 0.125 * 8.0);
}

}  // namespace
}  // namespace tarvo

// The optical functions of the MAD-X twiss table, compared with MAD-X's meaning of them written out
// here: betatron functions carried from the start by the textbook transport of the 2×2 blocks,
// betatron phases, dispersion through the hand product of the elements, thin multipoles' strengths
// as KNL in 1/m^m.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "codes/madx_export.h"
#include "codes_fixture.h"
#include "optics/optics_line.h"
#include "tfs_table.h"

namespace tarvo {
namespace {

using testing::Tfs;

// One plane's 2×2 transfer matrix in m and rad.
struct M2 {
  double a = 1, b = 0, c = 0, d = 1;  // (a b; c d)
  M2 then(const M2& n) const { return {n.a * a + n.b * c, n.a * b + n.b * d, n.c * a + n.d * c, n.c * b + n.d * d}; }
};
M2 straight(double L) { return {1, L, 0, 1}; }
M2 kick(double k) { return {1, 0, k, 1}; }  // x' += k·x
M2 sector(double theta, double rho) {
  return {std::cos(theta), rho * std::sin(theta), -std::sin(theta) / rho, std::cos(theta)};
}
M2 quadrupole(double K, double L) {  // K > 0 focusing
  const double w = std::sqrt(std::fabs(K));
  if (K > 0) return {std::cos(w * L), std::sin(w * L) / w, -w * std::sin(w * L), std::cos(w * L)};
  return {std::cosh(w * L), std::sinh(w * L) / w, w * std::sinh(w * L), std::cosh(w * L)};
}

// MAD-X's lattice functions of one plane: β, α and the phase μ (rad) carried from the start by
// the product C of the elements so far, and the dispersion (D, D') by the same product plus the
// bends' own terms.
struct Plane {
  double beta0, alpha0;
  M2 C;
  double D = 0, Dp = 0;
  void pass(const M2& m, double dD = 0, double dDp = 0) {
    C = C.then(m);
    const double D1 = m.a * D + m.b * Dp + dD, Dp1 = m.c * D + m.d * Dp + dDp;
    D = D1;
    Dp = Dp1;
  }
  double gamma0() const { return (1 + alpha0 * alpha0) / beta0; }
  double beta() const { return C.a * C.a * beta0 - 2 * C.a * C.b * alpha0 + C.b * C.b * gamma0(); }
  double alpha() const { return -C.a * C.c * beta0 + (C.a * C.d + C.b * C.c) * alpha0 - C.b * C.d * gamma0(); }
  double mu() const {
    const double m = std::atan2(C.b, C.a * beta0 - C.b * alpha0);
    return m < -1e-12 ? m + 2 * M_PI : m;
  }
};

struct MadxTwiss : testing::OpticsLine {
  static constexpr int UNIT = 24;
  explicit MadxTwiss(BuildVariant variant = BuildVariant::Later) : OpticsLine(variant) { c.CALC_DIMENSION = 6; }

  Tfs twiss() {
    run();
    return Tfs(testing::written_file(t, UNIT, "line.twiss", [&] { TWISSEXPORT(p, UNIT); }));
  }

  // A transfer line with a momentum spread of 3.2e-3 (rms): the dispersion it builds up is no
  // part of MAD-X's beta functions. Start β 0.2 and 0.1875 m, α 0; drift 1 m, sector bend 20° on
  // 2 m, drift 0.5 m, a thin quadrupole multipole (x' += 0.5/m·x), drift 0.3 m, quadrupole of
  // 0.2 m with K = 4/m², drift 0.5 m, then on the axis a sextupole, an octupole and a skew
  // quadrupole multipole, which bend nothing here.
  void line_with_momentum_spread() {
    b.S(6, 7) = 1e-5;
    b.horizontal_emittance = 10.0;
    b.vertical_emittance = 8.0;
    b.S(1, 7) = 2.0;
    b.S(3, 7) = 1.5;
    EKEL(p);
    EKEL_START(p);
    drift(1000);
    add(5, 20, 2000, 0, "B");
    drift(500);
    add(21, 0, 0.0005, 2, "MQ");
    drift(300);
    add(3, 200, -0.002, 0, "QF");
    drift(500);
    add(21, 0, -1e-6, 3, "SX");
    add(21, 0, 2e-10, 4, "OC");
    add(22, 0, 3e-4, 2, "SQ");
  }
};

// The hand values row by row (row 0 is the line's start).
void expect_betatron_functions(const Tfs& tfs, bool phases) {
  const double theta = 20 * M_PI / 180;
  Plane x{0.2, 0.0, {}}, y{0.1875, 0.0, {}};
  const auto expect_row = [&](std::size_t row) {
    SCOPED_TRACE(row);
    EXPECT_NEAR(tfs.number(row, "BETX"), x.beta(), 1e-6 * x.beta());
    EXPECT_NEAR(tfs.number(row, "BETY"), y.beta(), 1e-6 * y.beta());
    EXPECT_NEAR(tfs.number(row, "ALFX"), x.alpha(), 1e-5);
    EXPECT_NEAR(tfs.number(row, "ALFY"), y.alpha(), 1e-5);
    EXPECT_NEAR(tfs.number(row, "PX"), x.D, 1e-7);
    EXPECT_NEAR(tfs.number(row, "DPX"), x.Dp, 1e-7);
    if (!phases) return;
    EXPECT_NEAR(tfs.number(row, "MUX"), x.mu() / (2 * M_PI), 1e-7);
    EXPECT_NEAR(tfs.number(row, "MUY"), y.mu() / (2 * M_PI), 1e-7);
  };
  expect_row(0);
  x.pass(straight(1.0)), y.pass(straight(1.0));
  expect_row(1);
  x.pass(sector(theta, 2.0), 2.0 * (1 - std::cos(theta)), std::sin(theta)), y.pass(straight(2.0 * theta));
  expect_row(2);
  x.pass(straight(0.5)), y.pass(straight(0.5));
  expect_row(3);
  // The multipole's own row holds the dispersion slope after its kick.
  x.pass(kick(0.5)), y.pass(kick(-0.5));
  expect_row(4);
  x.pass(straight(0.3)), y.pass(straight(0.3));
  expect_row(5);
  x.pass(quadrupole(4.0, 0.2)), y.pass(quadrupole(-4.0, 0.2));
  expect_row(6);
  x.pass(straight(0.5)), y.pass(straight(0.5));
  for (std::size_t row = 7; row <= 10; ++row) expect_row(row);
}

TEST_F(MadxTwiss, BetatronFunctionsPhasesAndDispersionAreMadxsWithAMomentumSpread) {
  line_with_momentum_spread();
  const Tfs tfs = twiss();
  ASSERT_EQ(tfs.rows.size(), 11u);
  expect_betatron_functions(tfs, true);
}

// A thin multipole of order m kicks by p5·x^m with x in mm; MAD-X's by −KNL·x^m/m! with x in m, so
// KNL = −p5·1000^m·m!, as the sequence file writes it: the sextupole's K2L is 2.0, the octupole's
// K3L −1.2, the skew quadrupole's K1S −0.3, the quadrupole's K1L −0.5.
TEST_F(MadxTwiss, ThinMultipolesHoldTheirIntegratedStrengthsInMetres) {
  line_with_momentum_spread();
  const Tfs tfs = twiss();
  const auto knl = [](double p5, int m) { return -p5 * std::pow(1000.0, m) * std::tgamma(m + 1.0); };
  EXPECT_NEAR(tfs.number(4, "K1L"), knl(0.0005, 1), 1e-9);
  EXPECT_NEAR(tfs.number(8, "K2L"), knl(-1e-6, 2), 1e-9);
  EXPECT_NEAR(tfs.number(9, "K3L"), knl(2e-10, 3), 1e-9);
  EXPECT_NEAR(tfs.number(10, "K1S"), knl(3e-4, 1), 1e-9);
  EXPECT_EQ(tfs.number(8, "K2L"), 2.0);
  EXPECT_EQ(tfs.number(10, "K1L"), 0.0);
}

// A ring of 10 cells (half QF, sector bend of 18°, QD, bend, half QF; thin lenses of focal length
// 1 m, bends of 1 m on ρ = 1 m/θ) with a momentum spread: the table starts from the periodic
// solution, whose matched beam carries the periodic dispersion. MUX and MUY run to the tunes, which
// the hand product of one cell gives (cos μ = trace/2; 60° a cell vertically), and which the header
// holds; the matched betas at the start are the cell's M12/sin μ.
TEST_F(MadxTwiss, TheLastPhaseOfARingIsItsTuneWithAMomentumSpread) {
  b.S(6, 7) = 1e-5;
  start_beam(10.0, 8.0, 2.0, 1.5);
  const double theta = 18 * M_PI / 180, rho = 1.0 / theta;  // m
  for (int n = 0; n < 10; ++n) {
    add(3, 0.0, -0.0005);
    add(5, 18, 1000.0 * rho);
    add(3, 0.0, 0.001);
    add(5, 18, 1000.0 * rho);
    add(3, 0.0, -0.0005);
  }
  const Tfs tfs = twiss();
  const M2 mx = kick(-0.5).then(sector(theta, rho)).then(kick(1.0)).then(sector(theta, rho)).then(kick(-0.5));
  const M2 my = kick(0.5).then(straight(1.0)).then(kick(-1.0)).then(straight(1.0)).then(kick(0.5));
  const double mux = std::acos((mx.a + mx.d) / 2), muy = std::acos((my.a + my.d) / 2);
  ASSERT_NEAR(muy, M_PI / 3, 1e-12);
  const std::size_t last = tfs.rows.size() - 1;
  ASSERT_EQ(last, 50u);
  EXPECT_NEAR(tfs.number(last, "MUX"), 10 * mux / (2 * M_PI), 1e-6);
  EXPECT_NEAR(tfs.number(last, "MUY"), 10 * muy / (2 * M_PI), 1e-6);
  EXPECT_NEAR(std::stod(tfs.parameter.at("Q1")), 10 * mux / (2 * M_PI), 1e-6);
  EXPECT_NEAR(tfs.number(0, "BETX"), mx.b / std::sin(mux), 1e-5);
  EXPECT_NEAR(tfs.number(0, "BETY"), my.b / std::sin(muy), 1e-5);
  EXPECT_NEAR(tfs.number(last, "BETX"), mx.b / std::sin(mux), 1e-5);
  EXPECT_GT(tfs.number(0, "PX"), 0.1);
}

struct EarlierMadxTwiss : MadxTwiss {
  EarlierMadxTwiss() : MadxTwiss(BuildVariant::Earlier) {}
};

// The earlier build computes no phase advances: its table leaves MUX and MUY out (it wrote 0 in
// every row) and holds the other functions as the later build does.
TEST_F(EarlierMadxTwiss, LeavesOutThePhasesItDoesNotCompute) {
  line_with_momentum_spread();
  const Tfs tfs = twiss();
  EXPECT_EQ(tfs.columns.size(), 25u);
  for (const std::string& column : tfs.columns) EXPECT_TRUE(column != "MUX" && column != "MUY") << column;
  EXPECT_EQ(tfs.columns.back(), "ANGLE");
  ASSERT_EQ(tfs.rows.size(), 11u);
  expect_betatron_functions(tfs, false);
}

}  // namespace
}  // namespace tarvo

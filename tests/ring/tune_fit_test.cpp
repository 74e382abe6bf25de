// The tune fit on thick-lens FODO rings, with and without sector dipoles: the two quadrupole
// families reach the requested tunes, as the textbook matrices of the fitted strengths give them;
// a request beyond reach leaves the strengths as they were; quadrupoles of one sign give one
// family only and are refused.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "model/undo_journal.h"
#include "ring/ring_line.h"
#include "ring/ring_services.h"
#include "ring/tune_fit.h"
#include "support/textbook_tunes.h"

namespace tarvo::testing {
namespace {

struct TuneFit : RingLine {
  // 16 cells of QF, drift, QD, drift with quadrupoles of 200 mm; with `period` the first cell is
  // the normal period.
  void thick_ring(double kf, double kd, bool period = true) {
    for (int n = 0; n < 16; ++n) {
      quad(kf, 200.0);
      drift(800.0);
      quad(kd, 200.0);
      drift(800.0);
    }
    if (period) {
      c.PERIOD_FIRST = 2;
      c.PERIOD_LAST = 5;
    }
    VARUS(p);
    ASSERT_EQ(c.RING_PERIODS, period ? 16 : 1);
  }
  // Every quadrupole back to the strength of its family.
  void strengths(double kf, double kd) {
    for (int i = 2; i <= table.count; ++i)
      if (table.type(i) == 3) table.param(i, 5) = table.param(i, 5) < 0.0 ? kf : kd;
    VARUS(p);
  }
  std::array<double, 2> tunes() {
    std::array<double, 100> w{};
    int count = 0, fx = 0, fy = 0;
    COSM(p, " ", w, count, fx, fy, 100);
    return {w[4], w[10]};
  }
  std::vector<double> quadrupoles() const {
    std::vector<double> k;
    for (int i = 2; i <= table.count; ++i)
      if (table.type(i) == 3) k.push_back(table.param(i, 5));
    return k;
  }
  // The fit reaches (qh, qv), as the textbook tunes of the fitted strengths tell.
  void expect_reached(double qh, double qv, int status) {
    EXPECT_EQ(status % 10, 0) << status;
    EXPECT_GE(status, 10);
    EXPECT_NEAR(textbook_tune(ring_of(table), 1), qh, 1e-5);
    EXPECT_NEAR(textbook_tune(ring_of(table), 2), qv, 1e-5);
  }
};

TEST_F(TuneFit, TwoFamiliesReachTheRequestedTunes) {
  thick_ring(-2.2e-3, 2.2e-3);
  int status = -1;
  EXPECT_EQ(TUNE(p, 3.2, 2.3, status), 2);
  expect_reached(3.2, 2.3, status);
  const auto q = tunes();
  EXPECT_NEAR(q[0], 3.2, 1e-8);
  EXPECT_NEAR(q[1], 2.3, 1e-8);
  // A second request keeps the remembered vertical tune.
  TUNE(p, 3.1, 0.0, status);
  EXPECT_EQ(p.RING_STATE.QVT, 2.3);
  EXPECT_EQ(p.RING_STATE.QHT, 3.1);
  expect_reached(3.1, 2.3, status);
}

// Without a normal period the ring is one period of 16 cells: the fit reaches targets all over
// the stable tune diagram (every cell below 180°), across integer and half-integer tunes, from
// the same start.
TEST_F(TuneFit, ReachesTargetsAcrossTheStableTuneDiagramWithoutAPeriod) {
  thick_ring(-2.2e-3, 2.2e-3, false);
  ASSERT_NEAR(textbook_tune(ring_of(table), 1), 2.3801, 1e-4);
  const std::array<double, 2> targets[] = {{3.2, 2.3}, {2.6, 2.1}, {4.55, 3.95}, {1.3, 1.2}, {0.6, 0.7},
                                           {6.8, 5.4}, {7.6, 7.4}, {7.9, 7.9}, {2.2, 4.8}, {5.3, 1.7},
                                           {1.2, 6.5}, {6.5, 1.2}};
  for (const auto& [qh, qv] : targets) {
    SCOPED_TRACE(::testing::Message() << qh << ", " << qv);
    strengths(-2.2e-3, 2.2e-3);
    int status = -1;
    TUNE(p, qh, qv, status);
    expect_reached(qh, qv, status);
  }
}

// Where the model of the ring cannot stand for the line (here its first element is a thin lens of
// strength 0, not the start element) the engine evaluates every step: the same targets are reached.
TEST_F(TuneFit, LinesOutsideTheModelAreFittedByTheEngineAlone) {
  thick_ring(-2.2e-3, 2.2e-3, false);
  table.type(1) = 1;
  VARUS(p);
  for (const auto& [qh, qv] : {std::array<double, 2>{2.6, 2.1}, {6.8, 5.4}}) {
    SCOPED_TRACE(::testing::Message() << qh << ", " << qv);
    strengths(-2.2e-3, 2.2e-3);
    int status = -1;
    TUNE(p, qh, qv, status);
    expect_reached(qh, qv, status);
  }
}

// A request beyond the stable region (no cell passes 180°) cannot be reached: the fit says so and
// leaves every strength and the undo journal as they were.
TEST_F(TuneFit, UnreachableTargetLeavesTheStrengthsAsTheyWere) {
  thick_ring(-2.2e-3, 2.2e-3, false);
  const std::vector<double> before = quadrupoles();
  const int JZ = p.UNDO_JOURNAL.JZ, JE = p.UNDO_JOURNAL.JE, undo = UNDO_STATE(p);
  int status = -1;
  EXPECT_EQ(TUNE(p, 9.0, 2.3, status), 2);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(quadrupoles(), before);
  EXPECT_EQ(p.UNDO_JOURNAL.JZ, JZ);
  EXPECT_EQ(p.UNDO_JOURNAL.JE, JE);
  EXPECT_EQ(UNDO_STATE(p), undo);
}

// A fit that succeeds is one undo step: one undo gives the strengths before it back.
TEST_F(TuneFit, AFitIsOneUndoStep) {
  thick_ring(-2.2e-3, 2.2e-3, false);
  const std::vector<double> before = quadrupoles();
  int status = -1;
  TUNE(p, 4.55, 3.95, status);
  ASSERT_EQ(status % 10, 0);
  ASSERT_NE(quadrupoles(), before);
  EXPECT_GT(UNDO_BACK(p, 0), 0);
  EXPECT_EQ(quadrupoles(), before);
}

// Rings with sector dipoles: 40 dipoles of 9° in 20 cells (tunes 2.49 / 1.99 to start), and a
// weakly bending ring of 16 dipoles of 22.5°. The targets lie across the integer and the
// half-integer from the start, and near their mirror tunes.
TEST_F(TuneFit, RingsWithDipolesReachTargetsAcrossIntegerAndHalfInteger) {
  struct Case {
    int cells;
    double degrees, rho, start_h, start_v, qh, qv;
  };
  const Case cases[] = {{20, 9.0, 6366.0, 2.49, 1.99, 2.6, 2.1},
                        {20, 9.0, 6366.0, 2.49, 1.99, 2.2, 1.8},
                        {8, 22.5, 3000.0, 1.45, 1.55, 1.62, 1.43}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.qh << ", " << k.qv);
    table.count = 1;
    for (int n = 0; n < k.cells; ++n) {
      quad(-1.2e-3, 200.0);
      drift(300.0);
      dipole(k.degrees, k.rho);
      drift(300.0);
      quad(1.2e-3, 200.0);
      drift(300.0);
      dipole(k.degrees, k.rho);
      drift(300.0);
    }
    VARUS(p);
    int status = -1;
    TUNE(p, k.start_h, k.start_v, status);
    expect_reached(k.start_h, k.start_v, status);
    TUNE(p, k.qh, k.qv, status);
    expect_reached(k.qh, k.qv, status);
  }
}

// One period of four unequal cells (drifts, bending radii and quadrupoles all different, 45°
// dipoles): the ring has stop bands of finite width at the integer and half-integer tunes, where
// no stable strengths lie between the stable ones on either side. From (1.234, 0.484) the fit
// crosses the vertical lines 0.5 and 1 to (1.4516, 1.30), then the horizontal line 1.5 to 1.522,
// and from 1.4516 to (1.65, 1.25); the textbook tunes of the fitted strengths confirm each. The
// same with the model of the ring and with the engine alone (a first element that the model does
// not stand for).
TEST_F(TuneFit, AnUnevenRingIsFittedAcrossItsStopBands) {
  const double drifts[4][4] = {{300, 450, 260, 380}, {420, 310, 350, 290}, {280, 400, 330, 360}, {390, 270, 410, 300}};
  const double rho[4] = {3000.0, 3600.0, 2800.0, 3300.0};
  const double kf[4] = {1.0, 0.9, 1.1, 0.95}, kd[4] = {1.05, 0.92, 1.0, 1.08};
  auto set = [&](const std::vector<double>& k) {
    std::size_t n = 0;
    for (int i = 2; i <= table.count; ++i)
      if (table.type(i) == 3) table.param(i, 5) = k[n++];
    VARUS(p);
  };
  for (const bool engine_alone : {false, true}) {
    SCOPED_TRACE(engine_alone ? "engine alone" : "model");
    table.count = 1;
    table.type(1) = engine_alone ? 1 : 16;
    for (int n = 0; n < 4; ++n) {
      quad(-0.95e-3 * kf[n], 200.0);
      drift(drifts[n][0]);
      dipole(45.0, rho[n]);
      drift(drifts[n][1]);
      quad(0.95e-3 * kd[n], 200.0);
      drift(drifts[n][2]);
      dipole(45.0, rho[n]);
      drift(drifts[n][3]);
    }
    VARUS(p);
    ASSERT_NEAR(textbook_tune(ring_of(table), 1), 1.2340, 1e-4);
    ASSERT_NEAR(textbook_tune(ring_of(table), 2), 0.4837, 1e-4);
    int status = -1;
    TUNE(p, 1.4516, 1.30, status);
    expect_reached(1.4516, 1.30, status);
    const std::vector<double> below = quadrupoles();
    TUNE(p, 1.522, 1.30, status);
    expect_reached(1.522, 1.30, status);
    // On the straight way between the two settings the horizontal plane is unstable somewhere:
    // the half-integer stop band lies between them.
    const std::vector<double> above = quadrupoles();
    bool band = false;
    for (int m = 1; m < 100 && !band; ++m) {
      std::vector<double> k(below.size());
      for (std::size_t n = 0; n < k.size(); ++n) k[n] = below[n] + (above[n] - below[n]) * m / 100.0;
      set(k);
      band = std::isnan(textbook_tune(ring_of(table), 1));
    }
    EXPECT_TRUE(band);
    set(below);
    TUNE(p, 1.65, 1.25, status);
    expect_reached(1.65, 1.25, status);
  }
}

// The eigentunes of a ring whose planes a thin skew quadrupole couples, from the textbook 4×4
// one-turn matrix M = ((A, B), (C, D)) of its elements (thick quadrupoles, drifts, the skew kick
// x' −= g·y, y' −= g·x of strength g = parameter 5): cos μ₁ + cos μ₂ = (tr A + tr D)/2 and
// (cos μ₁ − cos μ₂)² = (tr A − tr D)²/4 + det(B + C̄), C̄ = ((c22, −c12), (−c21, c11)).
std::array<double, 2> coupled_cosines(const ElementTable& t) {
  double M[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int i = 2; i <= t.count; ++i) {
    double E[4][4] = {};
    if (t.type(i) == 22) {
      for (int k = 0; k < 4; ++k) E[k][k] = 1.0;
      E[1][2] = E[3][0] = -t.param(i, 5);
    } else {
      const RingElement e{t.type(i), t.param(i, 4), t.param(i, 5)};
      for (int plane = 0; plane < 2; ++plane) {
        const M2 m = textbook_matrix(e, plane + 1);
        const int o = 2 * plane;
        E[o][o] = m.m11, E[o][o + 1] = m.m12, E[o + 1][o] = m.m21, E[o + 1][o + 1] = m.m22;
      }
    }
    double P[4][4] = {};
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 4; ++k) P[a][b] += E[a][k] * M[k][b];
    std::copy(&P[0][0], &P[0][0] + 16, &M[0][0]);
  }
  const double trA = M[0][0] + M[1][1], trD = M[2][2] + M[3][3];
  // B + C̄ with B = M[0..1][2..3] and C = M[2..3][0..1].
  const double s11 = M[0][2] + M[3][1], s12 = M[0][3] - M[2][1], s21 = M[1][2] - M[3][0], s22 = M[1][3] + M[2][0];
  const double sum = (trA + trD) / 4.0;
  const double half = 0.5 * std::sqrt((trA - trD) * (trA - trD) / 4.0 + (s11 * s22 - s12 * s21));
  return {sum + half, sum - half};
}

// TUNE on a coupled ring fits the eigentunes that the periodic solution lists, not the traces of
// the one-turn matrix's diagonal blocks: both cosines of the textbook eigen-modes come out at the
// requested tunes, with the model of the ring and with the engine alone.
TEST_F(TuneFit, CoupledRingReachesTheRequestedEigentunes) {
  thick_ring(-2.2e-3, 2.2e-3, false);
  add(22, 0.0, 1e-4, 2);
  for (const bool engine_alone : {false, true}) {
    SCOPED_TRACE(engine_alone ? "engine alone" : "model");
    table.type(1) = engine_alone ? 1 : 16;
    strengths(-2.2e-3, 2.2e-3);
    int status = -1;
    TUNE(p, 2.35, 2.10, status);
    EXPECT_EQ(status % 10, 0) << status;
    const auto cosines = coupled_cosines(table);
    EXPECT_NEAR(cosines[0], std::cos(2.0 * PI * 0.10), 1e-7);
    EXPECT_NEAR(cosines[1], std::cos(2.0 * PI * 0.35), 1e-7);
    const auto q = tunes();
    EXPECT_NEAR(q[0], 2.35, 1e-7);
    EXPECT_NEAR(q[1], 2.10, 1e-7);
  }
}

TEST_F(TuneFit, QuadrupolesOfOneSignFormOneFamilyOnly) {
  thick_ring(2.2e-3, 1.0e-3);
  int status = -1;
  EXPECT_EQ(TUNE(p, 3.2, 2.3, status), 1);
  EXPECT_EQ(status, 1);
}

// QMAT's derivatives against the inverse of the textbook tunes' derivatives by the two family
// strengths: kl ∝ k·|k|, so dkl/dQ = kl·(2/k)·dk/dQ.
TEST_F(TuneFit, QmatGivesTheDerivativesOfKlByTheTunes) {
  thick_ring(-2.2e-3, 2.2e-3);
  int status = 0;
  TUNE(p, 3.2, 2.3, status);
  ASSERT_EQ(status % 10, 0);
  const int qf = 2;
  double kl = 0.0, dh = 0.0, dv = 0.0;
  EXPECT_EQ(QMAT(p, 3.2, 2.3, qf, kl, dh, dv), 0);
  // The ring is left at the requested tunes.
  EXPECT_NEAR(textbook_tune(ring_of(table), 1), 3.2, 1e-6);
  EXPECT_NEAR(textbook_tune(ring_of(table), 2), 2.3, 1e-6);
  // dQ/dk of the families by central differences of the textbook tunes, inverted.
  const double kf = table.param(qf, 5), kd = table.param(qf + 2, 5);
  double J[2][2];
  for (int j = 0; j < 2; ++j) {
    const double h = 1e-7;
    auto tunes_at = [&](double dk) {
      strengths(kf + (j == 0 ? dk : 0.0), kd + (j == 1 ? dk : 0.0));
      return std::array<double, 2>{textbook_tune(ring_of(table), 1), textbook_tune(ring_of(table), 2)};
    };
    const auto up = tunes_at(h), down = tunes_at(-h);
    for (int i = 0; i < 2; ++i) J[i][j] = (up[static_cast<std::size_t>(i)] - down[static_cast<std::size_t>(i)]) / (2.0 * h);
  }
  strengths(kf, kd);
  const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
  const double dkf_dqh = J[1][1] / det, dkf_dqv = -J[0][1] / det;
  EXPECT_NEAR(dh, kl * 2.0 / kf * dkf_dqh, 1e-3 * std::fabs(kl * 2.0 / kf * dkf_dqh));
  EXPECT_NEAR(dv, kl * 2.0 / kf * dkf_dqv, 1e-3 * std::fabs(kl * 2.0 / kf * dkf_dqv));
  EXPECT_GT(std::fabs(dh), 0.0);
}

// Started with both planes unstable there is no phase advance per cell: the strengths are scaled
// down until the ring is stable, and the fit goes on from there.
TEST_F(TuneFit, UnstableStartIsBroughtIntoTheStableRegion) {
  thick_ring(-4.0e-3, 4.0e-3);
  ASSERT_EQ(tunes()[0], NO_VALUE);
  int status = -1;
  TUNE(p, 3.2, 2.3, status);
  expect_reached(3.2, 2.3, status);
}

struct TuneScan : RingLine {};

// QSCAN: after the tune fit all gradients are lowered together, step by step; each record holds
// the tunes and β of its step, as the textbook matrices of the lenses of that step give them.
TEST_F(TuneScan, RecordsFollowTheLoweredGradients) {
  build();
  int status = 0;
  QSCAN(p, 3, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.RESULT_COUNT, 40);
  EXPECT_EQ(c.CALC_DIMENSION, 6);
  const int NS = 4;
  auto record = [&](int k, int j) { return p.RESULT_BUFFER.values[static_cast<std::size_t>(10 * (k - 1) + j - 1)]; };
  // The last step has θ = π/(2·NS): every lens is √sin θ times its strength at the first step.
  const double last = std::sqrt(std::sin(PI / (2.0 * NS)));
  for (int k = 1; k <= NS; ++k) {
    SCOPED_TRACE(k);
    const double theta = PI / 2.0 * (1.0 - (k - 1.0) / NS);
    // One cell (elements 2 to 6; all cells are alike): μ per cell from cos μ = (M11 + M22)/2,
    // Q = cells·μ/2π, β at the start = M12/sin μ.
    // The textbook 2×2 matrices of its lenses (x' += k·x, k in 1/mm; the vertical plane sees −k)
    // and drifts.
    M2 h, v;
    for (int i = 2; i <= 6; ++i) {
      if (table.type(i) == 2) {
        h = h.after({1, table.param(i, 4), 0, 1});
        v = v.after({1, table.param(i, 4), 0, 1});
        continue;
      }
      const double kl = table.param(i, 5) / last * std::sqrt(std::sin(theta));
      h = h.after({1, 0, kl, 1});
      v = v.after({1, 0, -kl, 1});
    }
    const double muh = std::acos((h.m11 + h.m22) / 2.0), muv = std::acos((v.m11 + v.m22) / 2.0);
    EXPECT_NEAR(record(k, 1), cells * muh / (2.0 * PI), 1e-6);
    EXPECT_NEAR(record(k, 2), cells * muv / (2.0 * PI), 1e-6);
    EXPECT_NEAR(record(k, 3), h.m12 / std::sin(muh), 1e-6 * record(k, 3));
    EXPECT_NEAR(record(k, 5), v.m12 / std::sin(muv), 1e-6 * record(k, 5));
    EXPECT_EQ(record(k, 9), 0.0) << "no dipoles: no dispersion";
  }
  EXPECT_LT(record(NS, 1), record(1, 1));

  QSCAN(p, 0, status);
  EXPECT_EQ(c.RESULT_COUNT, 10) << "one step";
  QSCAN(p, 1000, status);
  EXPECT_EQ(c.RESULT_COUNT, 1640) << "at most 164 steps";
}

}  // namespace
}  // namespace tarvo::testing

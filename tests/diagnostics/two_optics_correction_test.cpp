// The two-optics position correction on a straight line: the response of two positions to two
// kicks is their drift distance, its inverse follows right after the second position, the
// correction puts the beam on the targets in one undo step; misuse is ignored; file names from
// labels stay in the working folder; the start ray comes back from the readings of two optics.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/two_optics_correction.h"
#include "optics/engine_state.h"
#include "optics/matrix_engine.h"
#include "optics/optics_line.h"
#include "model/undo_journal.h"

namespace tarvo::testing {
namespace {

struct TwoOptics : OpticsLine {
  int s1 = 0, s2 = 0, m1 = 0, m2 = 0;
  static constexpr double a = 1000.0, b = 500.0, c1 = 2000.0, c2 = 1500.0;
  TwoOptics() {
    c.CALC_DIMENSION = 4;
    s1 = add(21, 0.0, 0.0, 1, "SX1");
    drift(a);
    s2 = add(21, 0.0, 0.0, 1, "SX2");
    drift(b);
    m1 = add(29, 0.0, 0.0, 0, "M1");
    drift(c1);
    m2 = add(29, 0.0, 0.0, 0, "M2");
    drift(c2);
    VARUS(p);
  }
  int cordula(int iel, int code, double value = 0.0) { return CORDULA(p, iel, code, value); }
  double koma(int i, int j) { return p.CORRECTION_DATA.koma(i, j); }
  double x_at(int e) {
    VARUS(p);
    MATRVB(p, 1, e, 1, 0, 1);
    return b_.running_trajectory[0];
  }
  BeamState& b_ = p.BEAM_STATE;
};

TEST_F(TwoOptics, ResponseIsInvertedAndTheCorrectionPutsTheBeamOnTheTargets) {
  cordula(0, 0);
  EXPECT_EQ(cordula(s1, 0), 1);
  EXPECT_EQ(cordula(s2, 0), 2);
  cordula(m1, 1);
  EXPECT_EQ(koma(1, 1), b + a);  // not inverted yet: one position for two steerers
  EXPECT_EQ(koma(1, 2), b);
  cordula(m2, 1);
  // Response R12 from each kick to each position, inverted in place.
  const double r11 = a + b, r12 = b, r21 = a + b + c1, r22 = b + c1;
  const double det = r11 * r22 - r12 * r21;
  EXPECT_NEAR(koma(1, 1), r22 / det, 1e-15);
  EXPECT_NEAR(koma(1, 2), -r12 / det, 1e-15);
  EXPECT_NEAR(koma(2, 1), -r21 / det, 1e-15);
  EXPECT_NEAR(koma(2, 2), r11 / det, 1e-15);

  // The beam enters 1 mm off the axis; the readings say so, the targets are 0.4 and −0.2 mm.
  b_.start_trajectory[0] = 1.0;
  cordula(0, 3, x_at(m1));
  cordula(0, 26, 0.4);
  cordula(0, 3, x_at(m2));
  cordula(0, 26, -0.2);
  double preview = 0.0;
  CORDULA(p, 0, 4, preview);
  EXPECT_NEAR(preview, koma(1, 1) * 0.6 + koma(1, 2) * 1.2, 1e-15);
  cordula(0, 5);
  EXPECT_NEAR(x_at(m1), 0.4, 1e-9);
  EXPECT_NEAR(x_at(m2), -0.2, 1e-9);
  const double k1 = table.param(s1, 5);
  EXPECT_NE(k1, 0.0);
  EXPECT_EQ(p.CORRECTION_DATA.two_optics.F1F2[1][1], 0.0);  // the table keeps the old and new values
  EXPECT_EQ(p.CORRECTION_DATA.two_optics.F1F2[1][2], k1);
  EXPECT_GT(UNDO_BACK(p, 0), 0);  // one step takes both steerers back
  EXPECT_EQ(table.param(s1, 5), 0.0);
  EXPECT_EQ(table.param(s2, 5), 0.0);
  cordula(0, 22);  // the new values from the table
  EXPECT_EQ(table.param(s1, 5), k1);
  cordula(0, 21);  // back to the old ones
  cordula(0, 22);
  EXPECT_EQ(table.param(s1, 5), 0.0);
}

// Other counts of steerers and readings on a straight line, where the response of a reading to a
// kick is the drift distance between them. Three steerers, two readings: the kicks of least sum of
// squares that put both readings on their targets, c = −Aᵀ(AAᵀ)⁻¹(x − target). Two steerers,
// three readings: the least-squares kicks c = −(AᵀA)⁻¹Aᵀ(x − target), whose residual is below
// that of any kick pair nearby. A kick the line cannot take, and readings that do not determine
// the kicks, are refused and leave every steerer as it was.
struct OtherCounts : OpticsLine {
  std::vector<int> steerers, monitors;
  std::vector<double> at;  // path position of each element added (mm)
  double z = 0.0;
  int place(int type, double length, const char* label) {
    const int e = length > 0.0 ? drift(length) : add(type, 0.0, 0.0, type == 21 ? 1 : 0, label);
    z += length;
    return e;
  }
  // Steerers and monitors at the given positions (mm), in order along the line.
  void build(std::vector<std::pair<double, char>> items) {
    c.CALC_DIMENSION = 4;
    for (int k = 1; k <= 4; ++k) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(k)] = k % 2 == 1 ? 40.0f : 0.02f;
    for (const auto& [pos, kind] : items) {
      if (pos > z) place(2, pos - z, "");
      const std::string label = std::string(1, kind) + std::to_string(kind == 'S' ? steerers.size() + 1 : monitors.size() + 1);
      (kind == 'S' ? steerers : monitors).push_back(add(kind == 'S' ? 21 : 29, 0.0, 0.0, kind == 'S' ? 1 : 0, label));
      at.push_back(pos);
    }
    drift(1000.0);
    VARUS(p);
  }
  double pos(int e) const {
    double s = 0.0;
    for (int k = 2; k < e; ++k) s += table.type(k) == 2 ? table.param(k, 4) : 0.0;
    return s;
  }
  double x_at(int e) {
    VARUS(p);
    MATRVB(p, 1, e, 1, 0, 1);
    return b.running_trajectory[0];
  }
  // Registers the steerers and monitors and enters readings and targets.
  void correct(const std::vector<double>& readings, const std::vector<double>& targets) {
    double v = 0.0;
    CORDULA(p, 0, 0, v);
    for (int s : steerers) CORDULA(p, s, 0, v);
    for (int m : monitors) CORDULA(p, m, 1, v);
    for (std::size_t i = 0; i < readings.size(); ++i) {
      v = readings[i];
      CORDULA(p, 0, 3, v);
      v = targets[i];
      CORDULA(p, 0, 26, v);
    }
    CORDULA(p, 0, 5, v);
  }
};

TEST_F(OtherCounts, MoreSteerersThanReadingsGetTheKicksOfLeastSumOfSquares) {
  build({{0.0, 'S'}, {700.0, 'S'}, {1500.0, 'S'}, {2500.0, 'M'}, {4000.0, 'M'}});
  const std::vector<double> x{1.2, -2.1}, target{0.0, 0.3};
  correct(x, target);
  // A(i, j) = distance from steerer j to monitor i; c = −Aᵀ·(AAᵀ)⁻¹·(x − target).
  double A[2][3];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) A[i][j] = pos(monitors[static_cast<std::size_t>(i)]) - pos(steerers[static_cast<std::size_t>(j)]);
  double G[2][2] = {};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k)
      for (int j = 0; j < 3; ++j) G[i][k] += A[i][j] * A[k][j];
  const double det = G[0][0] * G[1][1] - G[0][1] * G[1][0];
  const double r[2] = {x[0] - target[0], x[1] - target[1]};
  const double y[2] = {(G[1][1] * r[0] - G[0][1] * r[1]) / det, (G[0][0] * r[1] - G[1][0] * r[0]) / det};
  for (int j = 0; j < 3; ++j)
    EXPECT_NEAR(table.param(steerers[static_cast<std::size_t>(j)], 5), -(A[0][j] * y[0] + A[1][j] * y[1]), 1e-12) << output();
  // The readings move by the response to the kicks: onto their targets.
  for (int i = 0; i < 2; ++i) {
    double moved = 0.0;
    for (int j = 0; j < 3; ++j) moved += A[i][j] * table.param(steerers[static_cast<std::size_t>(j)], 5);
    EXPECT_NEAR(x[static_cast<std::size_t>(i)] + moved, target[static_cast<std::size_t>(i)], 1e-9);
  }
}

TEST_F(OtherCounts, MoreReadingsThanSteerersGetTheLeastSquaresKicks) {
  build({{0.0, 'S'}, {800.0, 'S'}, {2000.0, 'M'}, {3000.0, 'M'}, {4500.0, 'M'}});
  const std::vector<double> x{1.0, -0.5, 2.0}, target{0.0, 0.0, 0.0};
  correct(x, target);
  const double c1 = table.param(steerers[0], 5), c2 = table.param(steerers[1], 5);
  ASSERT_NE(c1, 0.0) << output();
  const auto rss = [&](double k1, double k2) {
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double d = x[i] + (pos(monitors[i]) - pos(steerers[0])) * k1 + (pos(monitors[i]) - pos(steerers[1])) * k2;
      sum += d * d;
    }
    return sum;
  };
  // The normal equations by hand: AᵀA·c = −Aᵀx.
  double N[2][2] = {}, v[2] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const double a[2] = {pos(monitors[i]) - pos(steerers[0]), pos(monitors[i]) - pos(steerers[1])};
    for (int j = 0; j < 2; ++j) {
      v[j] -= a[j] * x[i];
      for (int k = 0; k < 2; ++k) N[j][k] += a[j] * a[k];
    }
  }
  const double det = N[0][0] * N[1][1] - N[0][1] * N[1][0];
  EXPECT_NEAR(c1, (N[1][1] * v[0] - N[0][1] * v[1]) / det, 1e-12);
  EXPECT_NEAR(c2, (N[0][0] * v[1] - N[1][0] * v[0]) / det, 1e-12);
  for (const double d : {1e-6, -1e-6}) {
    EXPECT_LT(rss(c1, c2), rss(c1 + d, c2));
    EXPECT_LT(rss(c1, c2), rss(c1, c2 + d));
  }
}

TEST_F(OtherCounts, KicksTheLineCannotTakeOrCannotBeDeterminedAreRefused) {
  build({{0.0, 'S'}, {1.0, 'M'}});
  correct({1000.0}, {0.0});  // 1000 rad over 1 mm
  EXPECT_EQ(table.param(steerers[0], 5), 0.0);
  EXPECT_NE(output().find("die Korrektur gäbe S1"), std::string::npos) << output();
  EXPECT_EQ(MATRIX(p), ENGINE_DONE);

  table.count = 1;
  steerers.clear();
  monitors.clear();
  z = 0.0;
  build({{0.0, 'S'}, {0.0, 'S'}, {1000.0, 'M'}, {1000.0, 'M'}});  // two steerers in one place, seen twice
  correct({1.0, 1.0}, {0.0, 0.0});
  EXPECT_EQ(table.param(steerers[0], 5), 0.0);
  EXPECT_EQ(table.param(steerers[1], 5), 0.0);
  EXPECT_NE(output().find("bestimmen die Kicks der  2 Steerer nicht"), std::string::npos) << output();
}

TEST_F(TwoOptics, MisuseIsIgnoredAndFileNamesStayInTheWorkingFolder) {
  cordula(0, 0);
  EXPECT_EQ(cordula(table.count + 1, 0), -1);
  cordula(0, 3, 5.0);  // no position registered
  EXPECT_EQ(p.CORRECTION_DATA.XI[1], 0.0);
  double v = 7.0;
  CORDULA(p, 0, 4, v);  // no steerer
  EXPECT_EQ(v, 7.0);
  EXPECT_NE(output().find(" --- cordula: kein Steerer registriert, Aktion  4"), std::string::npos) << output();
  cordula(s1, 0);
  table.label(m1) = "../C:\\M1";
  cordula(m1, 1);
  cordula(0, 26, 3.0);  // before any measured position
  EXPECT_EQ(p.CORRECTION_DATA.DXI[1], 0.0);
  EXPECT_EQ(p.CORRECTION_DATA.two_optics.OPTIC_FILE[1], "___C__M1-F1.mak");
  EXPECT_EQ(p.CORRECTION_DATA.two_optics.OPTIC_FILE[3], "___C__M1-Optik.csv");
  EXPECT_EQ(safe_name_part("QF1+ 2"), "QF1+");
}

TEST_F(TwoOptics, StartRayFromTheReadingsOfTwoOptics) {
  // A quadrupole between the entrance and the last monitor, at two strengths.
  const int q = add(3, 300.0, -0.0015);
  drift(1000.0);
  const int m = add(29, 0.0, 0.0, 0, "M3");
  VARUS(p);
  const std::array<double, 6> ray{1.0, 0.001, -0.5, 0.002, 0.0, 0.0};
  std::array<double, 4> readings{};
  for (int optics = 0; optics < 2; ++optics) {
    table.param(q, 5) = optics == 0 ? -0.0015 : 0.0008;
    b_.start_trajectory = ray;
    VARUS(p);
    MATRVB(p, 1, m, 1, 0, 1);
    readings[static_cast<std::size_t>(2 * optics)] = b_.running_trajectory[0];
    readings[static_cast<std::size_t>(2 * optics + 1)] = b_.running_trajectory[2];
  }
  cordula(0, 0);
  cordula(m, 1);
  cordula(m, 3);
  for (int k = 1; k <= 4; ++k) p.CORRECTION_DATA.XI[static_cast<std::size_t>(k)] = readings[static_cast<std::size_t>(k - 1)];
  b_.start_trajectory = {};
  p.SETTINGS_VARIABLES.devicemode = 1;
  table.param(q, 5) = -0.0015;
  VARUS(p);
  cordula(0, 24);
  table.param(q, 5) = 0.0008;
  VARUS(p);
  cordula(0, 25);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(b_.start_trajectory[k], ray[k], 1e-9) << k;
}

}  // namespace
}  // namespace tarvo::testing

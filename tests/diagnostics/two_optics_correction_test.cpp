// The two-optics position correction on a straight line: the response of two positions to two
// kicks is their drift distance, its inverse follows right after the second position, the
// correction puts the beam on the targets in one undo step; misuse is ignored; file names from
// labels stay in the working folder; the start ray comes back from the readings of two optics.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "diagnostics/two_optics_correction.h"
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

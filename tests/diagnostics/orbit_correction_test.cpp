// The single-corrector orbit correction on a thin-lens FODO ring: response columns against the
// closed-orbit formula, the correction of a known error kick, undo, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "diagnostics/orbit_correction.h"
#include "model/constants.h"
#include "ring/ring_line.h"
#include "ring/ring_services.h"

namespace tarvo::testing {
namespace {

struct Correction : RingLine {
  std::vector<int> correctors, pickups;
  int error = 0;
  static constexpr double theta = 1e-4;  // rad

  // Eight cells from the middle of QF; a corrector at the start of cells 1, 3, 5, 7, the error kick
  // right behind the third one, a pickup at the end of every cell.
  Correction() {
    for (int n = 0; n < cells; ++n) {
      if (n % 2 == 0) correctors.push_back(add(21, 0.0, 0.0, 1));
      if (n == 4) error = add(21, 0.0, 0.0, 1);
      thin_quad(-1.0 / (2.0 * f));
      drift(L);
      thin_quad(1.0 / f);
      drift(L);
      thin_quad(-1.0 / (2.0 * f));
      pickups.push_back(add(29));
    }
    VARUS(p);
  }
  void closed_orbit() {
    int status = 7;
    CLORB(p, status);
    ASSERT_EQ(status, 0);
    MATRIX(p);
  }
};

TEST_F(Correction, RingResponseCorrectsAKnownErrorKickAndUndoRestores) {
  table.param(error, 5) = theta;
  closed_orbit();
  for (int e : pickups) table.param(e, 7) = table.param(e, 4);
  table.param(error, 5) = 0.0;
  b.start_trajectory = {};

  for (int e : correctors) ASSERT_EQ(COMES(p, e, 2, 1e-5), 0);
  const CorrectionData& k = p.CORRECTION_DATA;
  ASSERT_EQ(k.PICKDA, 8);
  const double Q = cells * mu() / (2.0 * PI);
  for (int c = 0; c < 4; ++c)
    for (int m = 1; m <= 8; ++m) {
      const double dmu = std::fabs(m - 2.0 * c) * mu();
      const double expected = beta_F() * std::cos(dmu - PI * Q) / (2.0 * std::sin(PI * Q));
      EXPECT_NEAR(k.koma(m, c + 1), expected, 1e-6 * std::fabs(beta_F())) << "corrector " << c + 1 << " pickup " << m;
    }
  EXPECT_EQ(b.start_trajectory, (std::array<double, 6>{}));  // the ring set-up gives the start ray back

  double r = -1.0;
  EXPECT_EQ(COCOS(p, 0, 1.0, r), -correctors[2]);
  EXPECT_NEAR(table.param(correctors[2], 5), -theta, 1e-12);
  EXPECT_LT(r, 1e-16);
  table.param(error, 5) = theta;
  closed_orbit();
  for (int e : pickups) EXPECT_LT(std::fabs(table.param(e, 4)), 1e-9);

  EXPECT_EQ(COCOS(p, -1, 0.0, r), -correctors[2]);
  EXPECT_EQ(table.param(correctors[2], 5), 0.0);
  for (int j = 1; j <= 8; ++j) EXPECT_NEAR(k.DXI[static_cast<std::size_t>(j)], 0.0, 1e-15);
  EXPECT_EQ(k.COMOD, 0);  // a step ends the set-up
}

TEST_F(Correction, TiesGoToTheFirstRegisteredAndBadRegistrationsAreRefused) {
  double r = 0.0;
  EXPECT_EQ(COCOS(p, 0, 1.0, r), 1);      // nothing registered
  EXPECT_EQ(COCOS(p, -1, 1.0, r), 0);     // undo before any step
  EXPECT_EQ(COMES(p, pickups[0], 3, 1e-5), 1);  // a monitor is no corrector
  EXPECT_EQ(COMES(p, correctors[0], 3, 1e-5), 2);  // the failed set-up stands for its mode
  EXPECT_EQ(COMES(p, correctors[0], 1, 0.0), 1801);
  EXPECT_EQ(COMES(p, correctors[0], 1, 1e-5), 0);
  EXPECT_EQ(COMES(p, correctors[0], 1, 2e-5), 0);  // the same corrector twice: two equal columns
  for (int e : pickups) table.param(e, 5) = 1.0;
  EXPECT_EQ(COCOS(p, 0, 0.5, r), -correctors[0]);
  EXPECT_EQ(p.CORRECTION_DATA.KOPT, 1);
  EXPECT_EQ(COCOS(p, correctors[3], 1.0, r), 1);  // not registered
  EXPECT_EQ(COMES(p, correctors[1], 2, 1e-5), 0);  // a new mode sets up again
  EXPECT_EQ(p.CORRECTION_DATA.KORDA, 1);
}

TEST_F(Correction, DumpShowsTwelveEntriesPerList) {
  ASSERT_EQ(COMES(p, correctors[0], 1, 1e-5), 0);
  const int u = 40;
  std::string text;
  p.units.connect_sink(u, [&](std::string_view record) { text.append(record).append("\n"); });
  COCO_TEST(p, u);
  EXPECT_NE(text.find("0KORMAX,PICKMAX, KORDA,PICKDA, KEB,PEB, COMOD =    18    18     1     8    21    29     1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   OPAX:         F         F"), std::string::npos);
  EXPECT_NE(text.find("       PICK     PISTE        XI       DXI"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::testing

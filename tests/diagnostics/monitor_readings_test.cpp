// Monitor readings: a start-ray offset is recovered from two readings, steerers put the beam on
// the desired positions, and readings that cannot be used are refused.
#include <gtest/gtest.h>

#include "diagnostics/monitor_readings.h"
#include "optics/optics_line.h"

namespace tarvo::testing {
namespace {

struct Readings : OpticsLine {
  int kick1 = 0, kick2 = 0, monA = 0, monB = 0, vmon = 0;

  Readings() {
    c.CALC_DIMENSION = 4;
    kick1 = add(21, 0.0, 0.0, 1);
    drift(500.0);
    kick2 = add(21, 0.0, 0.0, 1);
    drift(500.0);
    add(3, 0.0, -1.0 / 3000.0);  // thin focusing lens, f = 3 m
    drift(1000.0);
    monA = add(29);
    vmon = add(30);
    drift(1500.0);
    add(3, 0.0, 1.0 / 2000.0);
    drift(700.0);
    monB = add(29);
    drift(100.0);
    VARUS(p);
  }

  // The positions the monitors show for a given start ray.
  std::pair<double, double> positions_for(double x, double xp) {
    b.start_trajectory = {x, xp, 0, 0, 0, 0};
    run();
    return {table.param(monA, 4), table.param(monB, 4)};
  }
};

TEST_F(Readings, TwoReadingsRecoverTheStartOffsetAndTwoSteerersReachTheTargets) {
  const double x0 = 1.5, xp0 = 2e-4;  // mm, rad
  const auto [xa, xb] = positions_for(x0, xp0);
  b.start_trajectory = {};
  EXPECT_EQ(SUFKOP(p, monA, xa, 0.5, true), 1);
  EXPECT_EQ(SUFKOP(p, monB, xb, -0.3, true), 1);
  EXPECT_EQ(SUFKAT(p, 1, 0, 0), 1);
  EXPECT_NEAR(b.start_trajectory[0], x0, 0.01);
  EXPECT_NEAR(b.start_trajectory[1], xp0, 1e-5);

  EXPECT_EQ(SUFKAT(p, 2, kick1, kick2), 1);
  run();
  EXPECT_NEAR(table.param(monA, 4), 0.5, 1e-3);
  EXPECT_NEAR(table.param(monB, 4), -0.3, 1e-3);
  EXPECT_EQ(table.param(monA, 7), 0.5);  // the beam is taken to stand at the targets
  EXPECT_NE(table.param(kick1, 5), 0.0);
  EXPECT_NE(table.param(kick2, 5), 0.0);
}

TEST_F(Readings, OneReadingCorrectsTheAngleOnlyAndOneSteererGivesTheSlimFit) {
  const auto [xa, xb] = positions_for(0.0, 3e-4);
  b.start_trajectory = {};
  // A reading given at the element before a monitor reaches the monitor.
  EXPECT_EQ(SUFKOP(p, monB - 1, xb, 0.0, true), 1);
  EXPECT_EQ(SUFKAT(p, 1, 0, 0), 1);
  EXPECT_EQ(b.start_trajectory[0], 0.0);
  EXPECT_NEAR(b.start_trajectory[1], 3e-4, 1e-6);
  // A second KPOS fits again with the same monitor; one requested steerer: position only.
  EXPECT_EQ(SUFKAT(p, 2, kick2, 0), 1);  // no new reading: the old steerer search stands
  SUFKOP(p, monB, xb, 0.0, false);
  EXPECT_EQ(SUFKAT(p, 2, kick2, 0), 272);
  run();
  EXPECT_NEAR(table.param(monB, 4), 0.0, 1e-3);
  (void)xa;
}

TEST_F(Readings, UnusableReadingsAreRefused) {
  EXPECT_EQ(SUFKAT(p, 1, 0, 0), 273);  // nothing read yet
  EXPECT_EQ(SUFKOP(p, monA - 2, 1.0, 0.0, true), 270);  // two elements before a monitor
  EXPECT_EQ(SUFKOP(p, 0, 1.0, 0.0, true), 270);
  const double kept = table.param(monA, 7) = 4.0;
  EXPECT_EQ(SUFKOP(p, monA, 1.0, 0.25, false), 1);
  EXPECT_EQ(table.param(monA, 7), kept);  // measured value not given: kept
  EXPECT_EQ(table.param(monA, 5), 0.25);
  EXPECT_EQ(SUFKOP(p, vmon, 1.0, 0.0, true), 270);  // the other plane while a series is open
  EXPECT_EQ(SUFKAT(p, 3, 0, 0), 270);
  // The same monitor twice: the two readings do not fix position and angle.
  EXPECT_EQ(SUFKOP(p, monA, 1.0, 0.0, true), 1);
  const auto before = b.start_trajectory;
  EXPECT_EQ(SUFKAT(p, 1, 0, 0), 1800);
  EXPECT_EQ(b.start_trajectory, before);
  // No steerer upstream of the monitors in the other plane.
  EXPECT_EQ(SUFKOP(p, vmon, 1.0, 0.0, true), 3);
  EXPECT_EQ(SUFKAT(p, 2, 0, 0), 271);
}

// Two readings at one monitor fix no start ray: KPOS 1 refuses them, and so does a KPOS 2 after
// it, which moves no steerer and keeps the measured 2.50 mm; a new reading is taken again.
TEST_F(Readings, ReadingsRefusedAsSingularStayRefusedUntilANewReading) {
  EXPECT_EQ(SUFKOP(p, monA, 2.5, 0.0, true), 1);
  EXPECT_EQ(SUFKOP(p, monA, 2.5, 0.0, true), 1);
  const auto start = b.start_trajectory;
  for (const int mode : {1, 2, 2}) {
    EXPECT_EQ(SUFKAT(p, mode, 0, 0), 1800) << mode;
    EXPECT_EQ(b.start_trajectory, start) << mode;
    EXPECT_EQ(table.param(kick1, 5), 0.0) << mode;
    EXPECT_EQ(table.param(kick2, 5), 0.0) << mode;
    EXPECT_EQ(table.param(monA, 7), 2.5) << mode;
  }
  EXPECT_EQ(SUFKOP(p, monB, 1.0, 0.0, true), 1);
  EXPECT_EQ(SUFKAT(p, 2, 0, 0), 1);
  run();
  EXPECT_NEAR(table.param(monB, 4), 0.0, 1e-3);
}

}  // namespace
}  // namespace tarvo::testing

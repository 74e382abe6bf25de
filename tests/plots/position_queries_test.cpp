// The queries that walk the element-position record: ring centring, position readback, the
// turned extent of the line, the floor pose of one element, the steering response and the floor
// walk of the bending example.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "listing/listing_fixture.h"
#include "optics/optics_line.h"
#include "model/floor_plan.h"
#include "optics/steering_response.h"

namespace tarvo {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double r = 1000.0;

struct Queries : testing::OpticsLine {
  const ElementPosition& pos = p.ELEMENT_POSITION;
  // A centring mark (subtype −4, code −1) and four 90° dipoles of radius r.
  int ring_of_four() {
    const int mark = add(16, 0.0, 0.0, -4);
    table.coupling(mark) = -1;
    for (int k = 0; k < 4; ++k) dipole(90.0, r);
    c.PERIOD_COUNT = 1;
    return mark;
  }
  // A block of `body` in a tool box, called through a reference.
  template <class Body>
  int called_block(Body body) {
    const int box = add(31, 0, 0, 1);
    const int open = add(13, 0, 0, 1);
    body();
    const int close = add(13);
    const int box_end = add(31);
    table.link(open) = close;
    table.link(close) = open;
    table.link(box) = box_end;
    table.link(box_end) = box;
    const int ref = add(14, 0, 0, 0, "R1");
    table.link(ref) = open;
    return ref;
  }
};

TEST_F(Queries, MamittCentresARingOfFourDipolesAndASecondCallChangesNothing) {
  const int mark = ring_of_four();
  ASSERT_EQ(MAMITT(p, mark), 1);
  EXPECT_NEAR(table.param(mark, 5), r, 1e-9);
  EXPECT_NEAR(table.param(mark, 4), 0.0, 1e-9);
  ASSERT_EQ(MAMITT(p, mark), 1);
  EXPECT_NEAR(table.param(mark, 5), r, 1e-9);
  EXPECT_NEAR(table.param(mark, 4), 0.0, 1e-9);
  // A mark the walk never reaches counts nothing.
  EXPECT_EQ(MAMITT(p, table.count + 5), 0);
}

TEST_F(Queries, MamittStopsAtTheOtherSideAndPastAFullTurn) {
  // Four 90° dipoles make exactly 360° and are all counted; a fifth goes past the full turn.
  const int mark = ring_of_four();
  const int fifth = dipole(90.0, r);
  ASSERT_EQ(MAMITT(p, mark), 1);
  EXPECT_NEAR(table.param(mark, 5), r, 1e-9);
  // A dipole that bends the other way ends the count: only the first vertex (0, r) is taken.
  table.param(mark, 5) = 0.0;
  table.param(mark, 4) = 0.0;
  table.param(mark + 2, 4) = -90.0;
  table.type(fifth) = -5;
  ASSERT_EQ(MAMITT(p, mark), 1);
  EXPECT_NEAR(table.param(mark, 5), 0.0, 1e-9);
  EXPECT_NEAR(table.param(mark, 4), -r, 1e-9);
}

TEST_F(Queries, MamittWithTwoPeriodsFollowsTheRingAround) {
  // Half a ring (two 90° dipoles) walked twice: the second pass goes on from the first pass's end,
  // so the four vertices of the whole ring are averaged.
  const int mark = add(16, 0.0, 0.0, -4);
  table.coupling(mark) = -1;
  dipole(90.0, r);
  dipole(90.0, r);
  c.PERIOD_COUNT = 2;
  ASSERT_EQ(MAMITT(p, mark), 1);
  EXPECT_NEAR(table.param(mark, 5), r, 1e-9);
  EXPECT_NEAR(table.param(mark, 4), 0.0, 1e-9);
}

TEST_F(Queries, IstposWritesTheReachedPositionIntoReadbackMarks) {
  drift(1000.0);
  dipole(90.0, r);
  const int x_mark = add(16, 7.0, 7.0, 4);
  table.coupling(x_mark) = -2;
  const int y_mark = add(16, 7.0, 7.0, 5);
  table.coupling(y_mark) = -1;
  int inside = 0;
  called_block([&] {
    inside = add(16, 7.0, 7.0, 4);
    table.coupling(inside) = -1;
  });
  c.PERIOD_COUNT = 1;
  ASSERT_EQ(ISTPOS(p), 1);
  EXPECT_NEAR(table.param(x_mark, 5), -r, 1e-9);
  EXPECT_NEAR(table.param(x_mark, 4), 2000.0, 1e-9);
  EXPECT_NEAR(table.param(x_mark, 6), 90.0, 1e-9);
  EXPECT_EQ(table.coupling(x_mark), 0);
  EXPECT_EQ(table.param(y_mark, 4), 0.0);  // height
  EXPECT_EQ(table.param(y_mark, 5), 0.0);  // elevation
  EXPECT_EQ(table.coupling(y_mark), -1);
  EXPECT_EQ(table.param(inside, 4), 7.0);
  EXPECT_EQ(table.param(inside, 5), 7.0);
  // Without readback marks nothing is written.
  table.coupling(y_mark) = 0;
  EXPECT_EQ(ISTPOS(p), 0);
}

TEST_F(Queries, ElboboBoundsTheTurnedExitPoints) {
  drift(1000.0);
  drift(500.0);
  const int last = drift(250.0);
  double hmin = -1, hmax = -1, vmin = -1, vmax = -1;
  EXPECT_FALSE(ELBOBO(p, last + 1, last + 5, 0.0, hmin, hmax, vmin, vmax));
  EXPECT_FALSE(ELBOBO(p, 3, 2, 0.0, hmin, hmax, vmin, vmax));
  EXPECT_EQ(hmin, -1.0);
  ASSERT_TRUE(ELBOBO(p, -4, last + 10, 0.0, hmin, hmax, vmin, vmax));
  EXPECT_EQ(hmin, 0.0);  // the exit of the start element
  EXPECT_EQ(hmax, 1750.0);
  EXPECT_EQ(vmin, 0.0);
  EXPECT_EQ(vmax, 0.0);
  // Turned by π/2 about the start: a point at distance z has h = 0 and v = −z.
  ASSERT_TRUE(ELBOBO(p, 1, last, pi / 2, hmin, hmax, vmin, vmax));
  EXPECT_NEAR(hmax, 0.0, 1e-9);
  EXPECT_NEAR(vmin, -1750.0, 1e-9);
  EXPECT_NEAR(vmax, 0.0, 1e-9);
}

TEST_F(Queries, LocusGivesTheChosenPointAndKeepsTheLastWalk) {
  drift(1000.0);
  const int bend = dipole(90.0, r);
  const int mark = add(16, 0.0, 0.0, 7);
  std::array<double, 6> q{};
  struct Case {
    int mode;
    std::array<double, 3> zxy;
    double direction;
  };
  // Mode 1 the exit pose, 2 (and 12) the vertex with the entry direction, 3 the entry pose.
  const Case cases[] = {{1, {2000, -r, 0}, pi / 2}, {2, {2000, 0, 0}, 0.0}, {12, {2000, 0, 0}, 0.0}, {3, {1000, 0, 0}, 0.0}};
  for (const Case& k : cases) {
    ASSERT_EQ(LOCUS(p, bend, k.mode, q), 0) << k.mode;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(q[static_cast<std::size_t>(j)], k.zxy[static_cast<std::size_t>(j)], 1e-9) << k.mode;
    EXPECT_NEAR(q[3], k.direction, 1e-12) << k.mode;
  }
  // Modes 0 and 4 leave the results as they were; a call without a walk reads the same record.
  q.fill(-7.0);
  EXPECT_EQ(LOCUS(p, bend, 4, q), 1);
  EXPECT_EQ(q[0], -7.0);
  ASSERT_EQ(LOCUS(p, 0, 3, q), 0);
  EXPECT_NEAR(q[0], 1000.0, 1e-9);
  // A type-16 element gives its exit pose whatever the mode, also in a call without a walk.
  for (int iel : {mark, 0}) {
    ASSERT_EQ(LOCUS(p, iel, 3, q), 0);
    EXPECT_NEAR(q[0], 2000.0, 1e-9);
    EXPECT_NEAR(q[1], -r, 1e-9);
    EXPECT_NEAR(q[3], pi / 2, 1e-12);
  }
}

TEST_F(Queries, TiltOfARolledBeamAcrossTheCutKeepsEntryAndExitAzimuthTogether) {
  // Heading 179° with the frame rolled by 90°, a vertical tilt turns the beam horizontally past
  // ±180°: the entry azimuth moves by a full turn so that exit − entry is the small turn itself.
  for (double tilt : {3.0, -3.0}) {
    const int mark = add(16, 0.0, tilt, -5);
    ELPIS(p, 0);
    ELPIS_WALK(p, 0, 0, 0, 179.0 * pi / 180.0, 0, 0);
    ELPIS_WALK(p, 0, 0, 0, 0, 0, pi / 2);
    ELPIS(p, mark);
    EXPECT_LT(std::fabs(pos.exit_azimuth - pos.entry_azimuth), 4.0 * pi / 180.0) << tilt;
    EXPECT_GT(std::fabs(pos.exit_azimuth - pos.entry_azimuth), 2.0 * pi / 180.0) << tilt;
  }
}

TEST_F(Queries, ScanberGivesTheEndDisplacementOfAKick) {
  start_beam(10, 10, 5, 5);
  drift(100.0);
  const int kick = add(21, 0.0, 0.002);
  drift(1500.0);
  const int skew = add(22, 0.0, 0.001);
  drift(500.0);
  VARUS(p);
  double v = -1.0;
  EXPECT_EQ(SCANBER(p, kick, 1, v), 1);
  EXPECT_NEAR(v, 2000.0 * 0.002, 1e-9);
  EXPECT_EQ(SCANBER(p, kick, 2, v), 2);
  EXPECT_NEAR(v, 0.002, 1e-12);
  EXPECT_EQ(SCANBER(p, skew, 3, v), 3);
  EXPECT_NEAR(v, 500.0 * 0.001, 1e-9);
  // The wrong plane, the first element, a switched-off multipole: 0 and no value.
  EXPECT_EQ(SCANBER(p, kick, 3, v), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(SCANBER(p, 1, 1, v), 0);
  table.type(kick) = -21;
  EXPECT_EQ(SCANBER(p, kick, 1, v), 0);
}

// The floor walk of the bending example "-BB-": after element 27 the beam stands at X = −5465.06 mm,
// Z = 9465.77 mm with an azimuth of 60°.
TEST(ExampleFloorWalk, TheBendingLineEndsWhereItsTwoDipolesTurnIt) {
  testing::ListingProgram l(testing::Example::TwoBends);
  Program& p = l.p;
  ASSERT_GE(p.ELEMENT_TABLE.count, 27);
  ELPIS(p, 0);
  for (int i = 1; i <= 27; ++i) ELPIS(p, i);
  const ElementPosition& e = p.ELEMENT_POSITION;
  EXPECT_NEAR(e.exit[0], -5465.06, 0.005);
  EXPECT_NEAR(e.exit[2], 9465.77, 0.005);
  EXPECT_NEAR(e.exit_azimuth, pi / 3.0, 1e-9);
}

}  // namespace
}  // namespace tarvo

// Element picking: the element under a click in the envelope window by path position and aperture,
// and the nearest recorded point of a floor-plan pick pass.
#include "plots/element_picking.h"

#include <gtest/gtest.h>

#include "listing/all_types_line.h"
#include "model/constants.h"

namespace tarvo::testing {
namespace {

// A drift of 1000 mm without aperture, a quadrupole of 200 mm with a 30 mm aperture, a thin monitor
// and a drift of 500 mm: elements 2 to 5, entrances at 0, 1000, 1200 and 1200 mm.
struct PickLine : AllTypesProgram {
  PickLine() {
    p.ELEMENT_TABLE.count = 1;
    add({2, 0, 0, 1000});
    add({3, 1, 0, 200, 0.001, 30, 30, 0, "Q1"});
    add({29, 0, 0, 0, 0, 0, 0, 0, "MON"});
    add({2, 0, 0, 500});
  }
  int click(float x, float y, float tolerance = 3.0f) {
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = y;
    p.CLICK_STATE.x_scale = tolerance;
    int iel = -1;
    const int found = EL_IDENT(p, iel);
    EXPECT_EQ(found, iel > 0 ? 1 : 0);
    return iel;
  }
};

TEST(EnvelopePick, ElementUnderTheClickByPositionAndAperture) {
  PickLine l;
  EXPECT_EQ(l.click(500.0f, 0.0f), 2) << "on the axis every element can be picked";
  EXPECT_EQ(l.p.ELEMENT_WALK.WALK_RECORD.REC_POSITION, 0.0);
  EXPECT_EQ(l.p.ELEMENT_WALK.WALK_RECORD.REC_LENGTH, 1000.0);
  EXPECT_EQ(l.click(1100.0f, 10.0f), 3) << "inside the quadrupole's aperture";
  EXPECT_EQ(l.p.ELEMENT_WALK.WALK_RECORD.REC_POSITION, 1000.0);
  EXPECT_EQ(l.click(500.0f, 10.0f), 0) << "above an element without aperture";
  EXPECT_EQ(l.click(1100.0f, 50.0f), 0) << "above the quadrupole's aperture";
  EXPECT_EQ(l.click(1100.0f, -10.0f), 3) << "below the axis within the aperture";
  EXPECT_EQ(l.click(5000.0f, 0.0f), 0) << "beyond the end of the line";
  EXPECT_EQ(l.click(1700.0f, 0.0f), 5) << "the last element holds its exit";
}

TEST(EnvelopePick, ThinElementsInsideThePickWindowWin) {
  PickLine l;
  EXPECT_EQ(l.click(1199.0f, 0.0f), 4) << "a thin element at the exit, within the tolerance after the click";
  EXPECT_EQ(l.click(1201.0f, 0.0f), 4) << "a thin element just before the click";
  EXPECT_EQ(l.click(1200.0f, 0.0f), 4) << "exactly at the click";
  EXPECT_EQ(l.click(1200.0f, 0.0f, 0.0f), 3) << "without a pick window the long element that ends there";
  EXPECT_EQ(l.click(1206.0f, 0.0f), 5) << "outside the window the long element wins";
  EXPECT_EQ(l.click(1000.0f, 0.0f, 0.0f), 2) << "a click at the exit of a long element picks it";
}

TEST(FloorPlanPick, NearestRecordWinsAndAnEmptyPassFindsNothing) {
  PickLine l;
  Program& p = l.p;
  p.CLICK_STATE.x = 10.0f;
  p.CLICK_STATE.y = 10.0f;
  WalkRecord rec;
  EXPECT_EQ(PROXIPU(p, 0, rec), 0);
  auto offer = [&p](double x, double y, int element) {
    WalkRecord r;
    r.REC_POSITION = x;
    r.REC_LENGTH = y;
    r.REC_INDEX = element;
    return PROXIPU(p, 1, r);
  };
  EXPECT_EQ(offer(100.0, 100.0, 3), 3) << "the first record is the nearest so far, however far away";
  EXPECT_EQ(offer(12.0, 9.0, 4), 4);
  EXPECT_EQ(offer(8.0, 11.0, 5), 4) << "at equal distance the record offered first stays";
  WalkRecord best;
  EXPECT_EQ(PROXIPU(p, -1, best), 4);
  EXPECT_EQ(best.REC_POSITION, 12.0);

  // A pass over a window without element records (the replay records none yet) finds no element.
  int iel = -1;
  EXPECT_EQ(POSIDENT(p, iel), 0);
  EXPECT_EQ(iel, 0);
}

}  // namespace
}  // namespace tarvo::testing
